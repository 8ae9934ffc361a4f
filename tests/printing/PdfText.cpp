/*
 * Parses the XML that pdftotext -bbox-layout writes to standard output into a page count and a
 * flat list of words. Each word is tagged with the number of pages seen so far, so word pages
 * start at 1. Coordinates are converted from points to millimetres. A run that fails, times out or
 * exits non-zero leaves zero pages and no words.
 */
#include "printing/PdfText.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <cmath>

namespace {
// One point is 1/72 inch and an inch is 25.4 mm, so 72 pt becomes 25.4 mm.
constexpr double kMillimetresPerPoint = 25.4 / 72;
} // namespace

PdfText::PdfText(const QString& pdfPath) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox-layout"), pdfPath, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) {
        return;
    }
    QXmlStreamReader xml(pdftotext.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("page")) {
            ++pages_;
        } else if (xml.name() == QLatin1String("word")) {
            const double left = xml.attributes().value(QLatin1String("xMin")).toDouble();
            const double top = xml.attributes().value(QLatin1String("yMin")).toDouble();
            const double right = xml.attributes().value(QLatin1String("xMax")).toDouble();
            words_.append({pages_, left * kMillimetresPerPoint, top * kMillimetresPerPoint,
                           right * kMillimetresPerPoint, xml.readElementText()});
        }
    }
}

QString PdfText::pageText(int page) const {
    QStringList texts;
    for (const Word& word : words_) {
        if (word.page == page) {
            texts.append(word.text);
        }
    }
    return texts.join(QLatin1Char(' '));
}

// Returns the first match in file order, or null when no word lies within tolerance on both axes.
const PdfText::Word* PdfText::wordAt(int page, double left, double top, double tolerance) const {
    for (const Word& word : words_) {
        if (word.page == page && std::abs(word.left - left) <= tolerance &&
            std::abs(word.top - top) <= tolerance) {
            return &word;
        }
    }
    return nullptr;
}
