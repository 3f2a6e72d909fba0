// The Data page: the image as a table of hexadecimal words, words that
// failed the last verify in red.
#include <QPainter>
#include <QTableWidget>

#include <algorithm>

#include "core/model/DataView.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "window/ReadablePalette.h"

namespace
{

void SetCell(QTableWidget* grid, int row, int column, const std::string& text)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        grid->setItem(row, column, item);
    }
    item->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

} // namespace

void TMVQ40Setup::RefreshDataView()
{
    QTableWidget* grid = ui->StringGridData;
    const int rows = std::min(grid->rowCount(), DataViewRows);
    if (rows <= 0)
        return;
    for (int r = 0; r < rows; ++r) {
        SetCell(grid, r, 0, DataAddressText(r));
        for (int c = 1; c < DataViewColumns; ++c)
            SetCell(grid, r, c, DataWordText(Model.Pages.Image()[size_t(DataWordIndex(c, r))]));
    }
    RefreshDataMarks(DataCellMarks, VerifyErrors, rows);
    // A mark may change while the text stays, which repaints nothing by itself.
    grid->viewport()->update();
}

void TMVQ40Setup::StringGridDataDrawCell(QPainter* painter, int column, int row, const QRect& rect)
{
    const QTableWidget* grid = ui->StringGridData;
    const QTableWidgetItem* item = grid->item(row, column);
    const QString text = item ? item->text() : QString();
    const bool marked =
        column >= 0 && column < MarkColumns && row >= 0 && row < MarkRows && DataCellMarks[column][row] == 1;

    painter->save();
    painter->setClipRect(rect);
    // The palette's field colours, whatever state the cell is in (the grid
    // selects nothing); a marked word in a red that reads on that base.
    const QColor base = grid->palette().color(QPalette::Active, QPalette::Base);
    painter->fillRect(rect, base);
    painter->setFont(grid->font());
    painter->setPen(marked ? VerifyMarkColour(base) : grid->palette().color(QPalette::Active, QPalette::Text));
    painter->drawText(QRect(rect.left() + 3, rect.top() + 2, rect.width(), rect.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}
