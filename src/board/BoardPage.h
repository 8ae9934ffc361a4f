#pragma once

#include <QByteArray>

// The page, its script and its style, built into the program from src/board/page/: the board
// fetches nothing from anywhere else, and fonts are the system's.
namespace BoardPage {
const QByteArray& html();
const QByteArray& script();
const QByteArray& style();
} // namespace BoardPage
