// The buffer as a hex dump, sixteen bytes a row: a picture taken at each fill, so
// that the grid shows what the buffer held then, as a grid of texts would.
#pragma once
#include "code_buffer.h"

#include <QAbstractTableModel>

namespace kvd {

class Code_View_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Address_Column = 0, Spacer_Column = 17, Ascii_Column = 18, Column_Count = 19;

    explicit Code_View_Model(QObject* parent = nullptr);

    // One model reset: rows for 0 to max_address.
    void Fill(const Code_Buffer& buffer, int32_t max_address);
    // An edited byte shows in its column; its row's characters wait for the next fill.
    void Set_Byte_Text(int row, int column, const QString& text);
    // The buffer address behind a byte cell, or -1 for the other columns.
    static int Address_Of(int row, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Code_Buffer Shown;      // the byte columns
    Code_Buffer Characters; // the character column, as at the fill
    int Rows = 0;
};

// The character column's picture of one cell: its Latin-1 character, "." for an empty
// cell or a control code.
QChar Character_Of(const Code_Buffer& buffer, int32_t address);

// "0x" and the address in upper-case hex, at least four digits.
QString Address_Text(int32_t address);

} // namespace kvd
