/*
 * A table model shows the buffer as a hex dump with address, sixteen byte columns, a spacer and a
 * character column. Fill copies the buffer twice: Shown feeds the byte cells and can be patched by
 * Set_Byte_Text, while Characters keeps the character column as it was at the fill.
 */
#include "code_view_model.h"

#include <QFont>
#include <QFontDatabase>

#include "hex_text.h"

namespace kvd {

// arg pads to at least four digits. toUpper also turns the prefix into "0X", which replace puts
// back. For example, 2032 becomes "0x07F0" and 131056 becomes "0x1FFF0".
QString Address_Text(int32_t address) { return QString("0x%1").arg(address, 4, 16, QChar('0')).toUpper().replace("0X", "0x"); }

Code_View_Model::Code_View_Model(QObject* parent) : QAbstractTableModel(parent) {}

void Code_View_Model::Fill(const Code_Buffer& buffer, int32_t max_address)
{
    beginResetModel();
    Shown = buffer;
    Characters = buffer;
    // Rows cover 0 to max_address, capped at the buffer's last cell. For example, max 2047 gives
    // 2047 / 16 + 1 = 128 rows.
    Rows = std::min(max_address, Buffer_Cells - 1) / 16 + 1;
    endResetModel();
}

void Code_View_Model::Set_Byte_Text(int row, int column, const QString& text)
{
    const int address = Address_Of(row, column);
    if (address < 0)
        return;
    Shown.Set_Cell(address, uint8_t(Hex2_To_Byte(text.toStdString())));
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

int Code_View_Model::Address_Of(int row, int column)
{
    if (row < 0 || column < 1 || column > 16)
        return -1;
    // Column 1 is the row's first byte. For example, row 1, column 2 gives 17.
    return row * 16 + column - 1;
}

int Code_View_Model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows; }

int Code_View_Model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Column_Count; }

QChar Character_Of(const Code_Buffer& buffer, int32_t address)
{
    // A control code has no picture of its own: it would show as a box or move the text.
    const uint8_t byte = buffer.Cell_Byte(address);
    // Bytes 7F to A0 also count as control codes here; A0 is the no-break space.
    if (buffer.Cell_Empty(address) || byte < 0x20 || (byte >= 0x7F && byte <= 0xA0))
        return '.';
    return QChar(byte);
}

QVariant Code_View_Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == Ascii_Column ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role == Qt::FontRole && column == Ascii_Column) {
        // Sixteen characters of one width fit the column whatever the bytes are.
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSizeF(8);
        return fixed;
    }
    if (role != Qt::DisplayRole)
        return {};
    if (column == Address_Column)
        return Address_Text(row * 16);
    if (column == Spacer_Column)
        return QString();
    if (column == Ascii_Column) {
        QString text;
        for (int i = 0; i < 16; ++i) {
            const int32_t address = row * 16 + i;
            text += Character_Of(Characters, address);
        }
        return text;
    }
    return QString::fromStdString(Shown.Cell_Text(Address_Of(row, column)));
}

QVariant Code_View_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == Address_Column)
        return QString(" ADDR");
    if (section == Spacer_Column)
        return QString();
    if (section == Ascii_Column)
        return QString("   ASCII CODE");
    // Section 1 gives "00" and section 16 gives "0F". Sections 17 and 18 never reach this line.
    return QString("0%1").arg(section - 1, 0, 16).toUpper();
}

} // namespace kvd
