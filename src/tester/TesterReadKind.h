#pragma once

// What one read from the tester line turned out to be, judged by its first byte and its length.
enum class TesterReadKind {
    Dropped,     // does not begin with "Y", or a length without meaning (1, 4 to 12 bytes)
    ShortFrame,  // 2 bytes: consumed without effect
    TestStarted, // event "S"
    TestEnded,   // event "E"
    TestStopped, // event "P": the running test was stopped at the tester
    OtherEvent,  // a 3-byte event with any other letter: ignored
    ResultFrame, // 13 bytes or more: the live result of one item
};
