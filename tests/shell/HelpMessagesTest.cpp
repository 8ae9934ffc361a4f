#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

// Every text the program shows an operator in a message or on a status line is in the guide's
// tables of messages (data/help.md, "提示信息" columns), so that an operator who reads one can
// look it up. The texts are collected from the sources: every Chinese string literal that is a
// sentence (it holds "。", "！" or "？"), and every Chinese literal in a statement that hands a
// text to the prompter, raises an error or tells a status line.

namespace {

const QString kEllipsis = QStringLiteral("……");

QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The first cells of the rows of the tables under "提示信息" headings.
QStringList messageCells(const QString& guide) {
    QStringList cells;
    bool inMessages = false;
    for (const QString& line : guide.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('|'))) {
            inMessages = false;
            continue;
        }
        const QStringList parts = line.split(QLatin1Char('|'));
        const QString first = parts.value(1).trimmed();
        if (first == QStringLiteral("提示信息")) {
            inMessages = true;
            continue;
        }
        if (inMessages && !first.startsWith(QStringLiteral("---"))) {
            cells.append(first);
        }
    }
    return cells;
}

struct Found {
    QString file;
    QString text;
};

bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

QString unescape(QString text) {
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return text;
}

// The texts of one source file that an operator may read in a message or on a status line.
QList<Found> operatorTexts(const QString& path, const QString& relative) {
    static const QRegularExpression literal(QStringLiteral(
        R"re((?:QStringLiteral|QString::fromUtf8)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression sentence(QStringLiteral("[。！？]"));
    static const QRegularExpression telling(QStringLiteral(
        R"re(\b(notice|message|systemError|tell|tellLineLoss|failed_?|caughtUp|AppError|PgError)\s*\()re"));
    const QString source = readAll(path);
    QList<Found> found;
    for (auto match = literal.globalMatch(source); match.hasNext();) {
        const QRegularExpressionMatch one = match.next();
        QString text;
        for (auto part = piece.globalMatch(one.captured(1)); part.hasNext();) {
            text += part.next().captured(1);
        }
        text = unescape(text);
        if (!hasChinese(text)) {
            continue;
        }
        // The statement the literal stands in, from its beginning up to the literal.
        qsizetype begin = one.capturedStart();
        while (begin > 0 && !QStringLiteral(";{}").contains(source.at(begin - 1))) {
            --begin;
        }
        const QString statement = source.mid(begin, one.capturedStart() - begin);
        if (text.contains(sentence) || statement.contains(telling)) {
            found.append({relative, text});
        }
    }
    return found;
}

// The fixed parts of a text: what is between its placeholders and line breaks.
QStringList fixedParts(QString text) {
    text.replace(QRegularExpression(QStringLiteral("%\\d")), QStringLiteral("\n"));
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('\n'))) {
        if (!part.trimmed().isEmpty()) {
            parts.append(part.trimmed());
        }
    }
    return parts;
}

// A part is in a cell whole, or the cell quotes its beginning (or its end) and stands "……" for
// the rest.
bool partInCell(const QString& part, const QString& cell) {
    if (cell.contains(part)) {
        return true;
    }
    const qsizetype length = part.size();
    for (qsizetype quoted = std::min<qsizetype>(length, 6); quoted < length; ++quoted) {
        if (cell.contains(part.left(quoted) + kEllipsis) ||
            cell.contains(kEllipsis + part.right(quoted))) {
            return true;
        }
    }
    return false;
}

bool inGuide(const QString& text, const QStringList& cells) {
    const QStringList parts = fixedParts(text);
    return std::any_of(cells.begin(), cells.end(), [&parts](const QString& cell) {
        return std::all_of(parts.begin(), parts.end(),
                           [&cell](const QString& part) { return partInCell(part, cell); });
    });
}

} // namespace

TEST(HelpMessages, TheGuideHasATableOfMessages) {
    const QStringList cells = messageCells(readAll(QStringLiteral(HELP_MD)));
    EXPECT_GT(cells.size(), 60);
    EXPECT_TRUE(cells.contains(QStringLiteral("确定要退出测试系统吗？")));
}

TEST(HelpMessages, TheMatchTakesPlaceholdersAndTheGuidesEllipsis) {
    const QStringList cells = {
        QStringLiteral("测试信息设定没有保存：config.ini 的 …… 写入失败。"),
        QStringLiteral("测试仪没有响应：启动命令发出后没有收到测试开始。……")};
    EXPECT_TRUE(
        inGuide(QStringLiteral("测试信息设定没有保存：config.ini 的 %1 写入失败。"), cells));
    EXPECT_TRUE(
        inGuide(QStringLiteral("测试仪没有响应：启动命令发出后没有收到测试开始。请检查。"), cells));
    EXPECT_FALSE(inGuide(QStringLiteral("测试信息设定已经保存。"), cells));
    EXPECT_FALSE(inGuide(QStringLiteral("测试仪没有应答。"), cells));
}

// The quality board is a program of its own for quality staff, with its own README section; the
// guide is the station operator's.
TEST(HelpMessages, EveryTextShownToTheOperatorIsInTheGuidesTables) {
    const QStringList cells = messageCells(readAll(QStringLiteral(HELP_MD)));
    const QString sources = QStringLiteral(SOURCE_DIR);
    QList<Found> texts;
    for (QDirIterator files(sources, {QStringLiteral("*.cpp")}, QDir::Files,
                            QDirIterator::Subdirectories);
         files.hasNext();) {
        const QString path = files.next();
        const QString file = path.mid(sources.size() + 1);
        if (!file.startsWith(QStringLiteral("board/"))) {
            texts += operatorTexts(path, file);
        }
    }
    EXPECT_GT(texts.size(), 100) << "the collection found too little to be the program's texts";
    for (const Found& found : texts) {
        EXPECT_TRUE(inGuide(found.text, cells))
            << found.file.toStdString() << ": " << found.text.toStdString();
    }
}
