#pragma once

#include "richtext/RichDocument.h"
#include "richtext/RtfTokenizer.h"

#include <QByteArray>
#include <QList>

// Reads an RTF file into a RichDocument: groups, paragraphs with their alignment, spacing and
// indent, bold, italic, underline, font sizes, the colour table, \'hh escapes and 8-bit text in
// code page 936, \uN with its fallback, and table rows as rows of cells. Destinations that hold no
// body text (font table, style sheet, pictures, document information, \* groups...) are skipped.
// Any input gives a result.
class RtfReader {
public:
    enum class Outcome {
        Complete,
        // The input ended inside a group or nested deeper than kMaxDepth; what came before is kept.
        Incomplete,
        // The input does not begin as RTF; nothing was read.
        NotRtf,
    };

    struct Result {
        RichDocument document;
        Outcome outcome = Outcome::NotRtf;
    };

    // Deeper nesting is no document anyone writes; it stops reading so memory stays bounded.
    static constexpr int kMaxDepth = 256;

    static Result read(const QByteArray& bytes);

private:
    enum class Destination { Body, ColourTable, Skipped };

    struct GroupState {
        RichDocument::Format format;
        RichDocument::Alignment alignment = RichDocument::Alignment::Left;
        RichDocument::Spacing spacing;
        bool inTable = false;
        Destination destination = Destination::Body;
        int fallbackLength = 1;
    };

    explicit RtfReader(const QByteArray& bytes);

    Outcome readAll();
    bool take(const RtfTokenizer::Token& token);
    bool skipsFallback(const RtfTokenizer::Token& token);
    void openGroup();
    bool closeGroup();
    void controlWord(const QByteArray& word, std::optional<int> parameter);
    bool characterFormat(const QByteArray& word, std::optional<int> parameter);
    bool paragraphFormat(const QByteArray& word, std::optional<int> parameter);
    bool structure(const QByteArray& word);
    void special(const QByteArray& word, std::optional<int> parameter);
    void controlSymbol(unsigned char symbol);
    void colourComponent(const QByteArray& word, std::optional<int> parameter);
    void colourTableText(const QByteArray& bytes);
    void bodyBytes(const QByteArray& bytes);
    void appendText(const QString& text);
    void addRun(const QString& text, const RichDocument::Format& format);
    void flushBytes();
    void endParagraph();
    RichDocument::Block paragraphBlock() const;
    void endCell();
    void endRow();
    void finishDocument();

    GroupState& state() { return groups_.last(); }

    RtfTokenizer tokenizer_;
    QList<GroupState> groups_;
    bool complete_ = false;
    // The first token of a group decides whether "\*" marks it as skippable.
    bool groupJustOpened_ = false;
    int fallbackLeft_ = 0;
    QByteArray pendingBytes_;
    RichDocument::Format pendingFormat_;
    QList<RichDocument::Run> cell_;
    QList<QList<RichDocument::Run>> rowCells_;
    QList<QColor> colours_;
    int red_ = -1;
    int green_ = -1;
    int blue_ = -1;
    RichDocument document_;
};
