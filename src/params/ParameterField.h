#pragma once

// The four parameter fields of a slot, in the order of their entry-field codes.
enum class ParameterField { First = 0, Second = 1, Third = 2, Time = 3 };
