#include "printing/ReportRenderer.h"

#include "common/AppError.h"
#include "printing/PrintProgress.h"
#include "printing/ReportPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace {

constexpr double kMillimetresPerInch = 25.4;
// Room kept between a text and the edge of its cell, so that it never touches a ruled line.
constexpr double kCellGapMillimetres = 1;
// Each try at a smaller size takes this much off.
constexpr double kShrinkStepPoints = 0.25;

// Latin letters and digits from DejaVu Sans (with a CJK font alone some digits after letters
// fall out of a PDF's text layer), Chinese from WenQuanYi Micro Hei, Noto Sans CJK SC for
// whatever that lacks. Noto draws 一, 人, 日, 水 and some two hundred more with the glyphs of
// their radicals, and a PDF's text layer names each glyph by its lowest character: those words
// would read back as radicals. Left to itself Qt may also pick Japanese shapes.
QFont reportFont(double points, QPaintDevice* device) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(points);
    return QFont(font, device);
}

// Fixed-width texts end in blanks that show nothing.
QString withoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

// The text's own size, or the largest below it at which its visible part fits `room` device
// pixels: first in proportion, then a little smaller while glyph shapes still overflow.
QFont fittedFont(const QString& text, double points, double room, QPaintDevice* device) {
    QFont font = reportFont(points, device);
    const QString shown = withoutTrailingBlanks(text);
    const double width = QFontMetricsF(font, device).horizontalAdvance(shown);
    if (room <= 0 || width <= room) {
        return font;
    }
    double size = points * room / width;
    font = reportFont(size, device);
    while (size > kShrinkStepPoints &&
           QFontMetricsF(font, device).horizontalAdvance(shown) > room) {
        size -= kShrinkStepPoints;
        font = reportFont(size, device);
    }
    return font;
}

AppError printerError(const QString& description) {
    return AppError(ErrorNumber::PrinterFailed, description);
}

// Whatever is chosen in the dialogs, positions count from the paper's corner.
void useFullPage(QPagedPaintDevice& device) {
    QPageLayout layout = device.pageLayout();
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);
}

// The progress hears of the document's end however it ends.
class EndOfDocument {
public:
    explicit EndOfDocument(PrintProgress* progress) : progress_(progress) {}
    ~EndOfDocument() {
        if (progress_) {
            progress_->finished();
        }
    }
    EndOfDocument(const EndOfDocument&) = delete;
    EndOfDocument& operator=(const EndOfDocument&) = delete;

private:
    PrintProgress* progress_;
};

// A printer forgets a stopped job; a file keeps what was drawn until then.
void dropDocument(QPagedPaintDevice& device) {
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        printer->abort();
    }
}

} // namespace

bool ReportRenderer::render(QPagedPaintDevice& device, ReportPages& pages,
                            PrintProgress* progress) {
    const EndOfDocument end(progress);
    useFullPage(device);
    QPainter painter;
    if (!painter.begin(&device)) {
        throw printerError(QStringLiteral("打印机不能开始打印。"));
    }
    try {
        if (!drawPages(painter, device, pages, progress)) {
            dropDocument(device);
            painter.end();
            return false;
        }
    } catch (...) {
        // Half a report is no report: a printer drops it rather than print the pages so far.
        dropDocument(device);
        throw;
    }
    if (!painter.end()) {
        throw printerError(QStringLiteral("打印机没有完成打印。"));
    }
    return true;
}

bool ReportRenderer::drawPages(QPainter& painter, QPagedPaintDevice& device, ReportPages& pages,
                               PrintProgress* progress) {
    const qint64 count = pages.pageCount();
    for (qint64 index = 0; index < count; ++index) {
        if (index > 0) {
            startPage(device);
        }
        draw(painter, device, pages.page(index));
        if (progress && !progress->pageDone(index + 1, count)) {
            return false;
        }
    }
    return true;
}

void ReportRenderer::startPage(QPagedPaintDevice& device) {
    if (!device.newPage()) {
        throw printerError(QStringLiteral("打印机不能开始新的一页。"));
    }
}

void ReportRenderer::draw(QPainter& painter, QPagedPaintDevice& device,
                          const std::vector<ReportOp>& ops) {
    const double pixelsPerMillimetre = device.logicalDpiX() / kMillimetresPerInch;
    auto at = [pixelsPerMillimetre](double x, double y) {
        return QPointF(x * pixelsPerMillimetre, y * pixelsPerMillimetre);
    };
    painter.setPen(QPen(Qt::black, kLineWidthPixels));
    for (const ReportOp& op : ops) {
        switch (op.kind) {
        case ReportOp::Kind::Text: {
            const double cellWidth =
                op.right > 0 ? (op.right - op.x - kCellGapMillimetres) * pixelsPerMillimetre : 0;
            painter.setFont(fittedFont(op.text, op.points, cellWidth, &device));
            const QRectF room(at(op.x, op.y), QSizeF(device.width(), device.height()));
            painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, op.text);
            break;
        }
        case ReportOp::Kind::Line:
            painter.drawLine(at(op.x, op.y), at(op.x2, op.y2));
            break;
        case ReportOp::Kind::NewPage:
            startPage(device);
            break;
        }
    }
}
