/*
 * Presents the lines of a SaleReceipt as a flat table, with captions, cell texts and alignment all
 * keyed to the receipt's direction. The model keeps no rows of its own: rowCount and text read
 * m_receipt.lines directly. The owner therefore changes the receipt first and then calls
 * lineAppended, lastLineChanged, lineRemoved or reset so that attached views catch up.
 */
#include "sales/ui/SaleLineModel.h"

SaleLineModel::SaleLineModel(const SaleReceipt &receipt, QObject *parent) : QAbstractTableModel(parent), m_receipt(receipt) {}

// Returns have 15 columns and sales have 19. text() and the alignment in data() use these same
// positions, so moving a caption here means moving its case there as well.
const QStringList &SaleLineModel::Captions(SaleDirection d)
{
    static const QStringList back = {
        QStringLiteral("行号"),     QStringLiteral("商品编号"), QStringLiteral("商品条形码"), QStringLiteral("商品辅助条码"),
        QStringLiteral("商品名称"), QStringLiteral("商品类型"), QStringLiteral("单价"),       QStringLiteral("数量"),
        QStringLiteral("合计金额"), QStringLiteral("原零售价"), QStringLiteral("原合计金额"), QStringLiteral("进货价"),
        QStringLiteral("减少利润"), QStringLiteral("参与积分"), QStringLiteral("参与打折")};
    if (d == SaleDirection::Return) return back;
    static const QStringList c = {
        QStringLiteral("行号"),     QStringLiteral("商品编号"), QStringLiteral("商品条形码"), QStringLiteral("商品辅助条码"),
        QStringLiteral("商品名称"), QStringLiteral("商品类型"), QStringLiteral("单价"),       QStringLiteral("数量"),
        QStringLiteral("合计金额"), QStringLiteral("原单价"),   QStringLiteral("原合计金额"), QStringLiteral("打折率"),
        QStringLiteral("折让金额"), QStringLiteral("进货价"),   QStringLiteral("利润"),       QStringLiteral("最低售价"),
        QStringLiteral("参与积分"), QStringLiteral("参与打折"), QStringLiteral("是否赠送")};
    return c;
}

const QStringList &SaleLineModel::HiddenCaptions(SaleDirection d)
{
    static const QStringList back = {QStringLiteral("商品辅助条码"), QStringLiteral("商品类型"), QStringLiteral("进货价"),
                                     QStringLiteral("减少利润")};
    if (d == SaleDirection::Return) return back;
    static const QStringList c = {QStringLiteral("商品辅助条码"), QStringLiteral("商品类型"), QStringLiteral("进货价"),
                                  QStringLiteral("利润")};
    return c;
}

// A flat table: any valid parent has no children.
int SaleLineModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_receipt.lines.size()); }

int SaleLineModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Captions(m_receipt.direction).size());
}

QString SaleLineModel::text(int row, int column) const
{
    if (row < 0 || row >= m_receipt.lines.size()) return {};
    const SaleLine &l = m_receipt.lines[row];
    const auto flag = [this](bool b) { return b ? m_true : m_false; };
    // For returns, columns 0–8 fall through to the shared switch below and columns 9–14 are
    // answered here; anything past 14 is empty. Column 12 shows the line's 利润 under the caption
    // 减少利润.
    if (m_receipt.isReturn()) {
        // The return line: list price, purchase price and the profit given
        // back in place of the sale's rate, discount and minimum price.
        switch (column) {
        case 9: return l.原单价.toString();
        case 10: return l.原合计金额.toString();
        case 11: return l.进货价.toString();
        case 12: return l.利润.toString();
        case 13: return flag(l.参与积分);
        case 14: return flag(l.参与打折);
        default: break;
        }
        if (column > 14) return {};
    }
    switch (column) {
    case 0: return QString::number(row + 1);
    case 1: return l.商品编号;
    case 2: return l.商品条形码;
    case 3: return l.商品辅助条码;
    case 4: return l.商品名称;
    case 5: return l.商品类型;
    case 6: return l.单价.toString();
    case 7: return l.数量;
    case 8: return l.合计金额.toString();
    case 9: return l.原单价.toString();
    case 10: return l.原合计金额.toString();
    case 11: return l.rateText();
    case 12: return l.折让金额.toString();
    case 13: return l.进货价.toString();
    case 14: return l.利润.toString();
    case 15: return l.最低售价.toString();
    case 16: return flag(l.参与积分);
    case 17: return flag(l.参与打折);
    case 18: return flag(l.是否赠送);
    default: return {};
    }
}

QVariant SaleLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        // The row number and the numeric columns are right-aligned: 6–12 on returns (price to
        // reduced profit) and 6–15 on sales (price to minimum price). The flag columns stay
        // left-aligned.
        if (c == 0 || (c >= 6 && c <= (m_receipt.isReturn() ? 12 : 15))) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant SaleLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display captions come from Captions(); vertical headers and other roles go
    // to the base class.
    const QStringList &captions = Captions(m_receipt.direction);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions.size())
        return captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void SaleLineModel::lineAppended()
{
    // The receipt already holds the line: tell the views after the fact.
    const int row = int(m_receipt.lines.size()) - 1;
    // Calling begin and end back to back with row = size - 1 announces the single line already
    // appended. Call it once for each appended line, after the line is in the receipt.
    beginInsertRows(QModelIndex(), row, row);
    endInsertRows();
}

void SaleLineModel::lastLineChanged()
{
    // An empty receipt has nothing to refresh; otherwise every column of the last row is reported
    // changed.
    const int row = int(m_receipt.lines.size()) - 1;
    if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void SaleLineModel::lineRemoved(int row)
{
    Q_UNUSED(row);
    // The following lines are renumbered: redraw them all.
    reset();
}

void SaleLineModel::reset()
{
    // Views reread everything, including the column count, which depends on the receipt's
    // direction.
    beginResetModel();
    endResetModel();
}

void SaleLineModel::setBooleanTexts(const QString &trueText, const QString &falseText)
{
    // These texts fill the 参与积分, 参与打折 and 是否赠送 columns; views are not notified when they change
    // here.
    m_true = trueText;
    m_false = falseText;
}
