/*
 * Loads image files into the code buffer and saves the buffer to them. Load_Image reads the whole
 * file, and Read_Image picks a reader. A requested Raw format or a .bin name means raw; otherwise
 * Read_By_Content tries ELF, HEX, S-records, the other load-file readers, then HEX after leading
 * text. A requested format other than what the content holds is refused with both named. Use_Image
 * then replaces the buffer and sets the file boxes, while saves pick their writer by extension.
 */
#include "image_file.h"

#include "checksums.h"
#include "elf_image.h"
#include "file_inputs.h"
#include "intel_hex.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "srecord_files.h"
#include "text_lines.h"
#include "whole_file.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace kvd {

namespace T = Image_File_Texts;

namespace {

QString Suffix_Of(const std::string& name)
{
    // Only the part after the last dot counts, lowercased, so "CODE.BIN" gives "bin" and a name
    // without a dot gives an empty suffix.
    return QFileInfo(QString::fromStdString(name)).suffix().toLower();
}

bool Is_S_Record_Name(const std::string& name)
{
    static const QStringList suffixes{"s19", "s28", "s37", "srec", "mot"};
    return suffixes.contains(Suffix_Of(name));
}

// The first character that is not white space (after an editor's byte-order mark).
std::string_view Text_Start(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    // Empty or all-white-space input gives an empty view, which Read_By_Content hands to the HEX
    // reader.
    return first == std::string_view::npos ? std::string_view() : bytes.substr(first);
}

std::string Format_Name(Image_Format format)
{
    switch (format) {
    case Image_Format::Intel_Hex: return T::Intel_Hex;
    case Image_Format::S_Record: return T::S_Records;
    case Image_Format::Other_Load_File: return T::Other_Load_File;
    case Image_Format::Elf: return T::Elf;
    case Image_Format::Raw: return T::Raw;
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

bool Has_Record_Line(std::string_view text)
{
    bool found = false;
    For_Each_Line(text, [&](std::string_view line) {
        // found keeps the answer for the last line looked at; returning false on a line starting
        // with ':' lets the walk stop there.
        found = !line.empty() && line[0] == ':';
        return !found;
    });
    return found;
}

Image_Load Read_By_Content(const std::string& path, std::string_view bytes)
{
    if (Is_Elf(bytes)) {
        Image_Load load = Read_Elf(bytes);
        load.Format = Image_Format::Elf;
        return load;
    }
    const std::string_view start = Text_Start(bytes);
    // An empty file reads as a blank HEX image, but white space alone holds no record, so the HEX
    // reader refuses it.
    if (start.empty() || start[0] == ':')
        return {Read_Hex_Text(bytes), "", false, Image_Format::Intel_Hex};
    if (Is_S_Record_Text(start))
        return {Read_S_Record_File(path), "", false, Image_Format::S_Record};
    // Recognised means a reader took at least one record even if its image was then refused; that
    // refusal stands and HEX is not tried after it.
    Other_Format_Read other = Read_Other_Load_File(path);
    if (other.Recognised)
        return {std::move(other.Image), "", false, Image_Format::Other_Load_File};
    // Text before the first record has always been passed over by the HEX reader.
    if (Has_Record_Line(bytes))
        return {Read_Hex_Text(bytes), "", false, Image_Format::Intel_Hex};
    // Format stays unset, so a caller that asked for a format is told only "not" that format, with
    // no "it holds".
    return {std::nullopt, T::Not_Image, false};
}

Image_Load Read_Image(const std::string& path, std::string_view bytes, std::optional<Image_Format> as)
{
    // Raw is decided before any content check, so a .bin file is never tested for ELF or HEX.
    if (as == Image_Format::Raw || (!as && Is_Binary_Name(path)))
        return {Read_Binary(bytes), "", false, Image_Format::Raw};
    Image_Load load = Read_By_Content(path, bytes);
    if (!as || load.Format == as)
        return load;
    // Asking for S_Record with HEX content gives "it holds Intel HEX, not Motorola S-records", and
    // Format keeps Intel_Hex.
    const std::string holds = load.Format ? T::It_Holds + " " + Format_Name(*load.Format) + ", " : "";
    return {std::nullopt, holds + T::Not + " " + Format_Name(*as), false, load.Format};
}

} // namespace

Image_Load Load_Image(const std::string& path, int32_t max_address, std::optional<Image_Format> as)
{
    std::string why;
    const auto bytes = Read_Whole_File(path, Largest_Image_File, &why);
    if (!bytes)
        return {std::nullopt, "", false, std::nullopt, why};
    Image_Load load = Read_Image(path, *bytes, as);
    // The image still loads; with max_address 0x7FFF and a file ending at 0x8003 only the flag is
    // set.
    load.Over_Capacity = load.Image && load.Image->Last_Address > max_address;
    return load;
}

void Use_Image(Buffer_State& state, File_Inputs& files, const std::string& name, Loaded_Image&& image)
{
    // Last_Address comes from the file, not from the part's size.
    state.Code_Buffer = std::move(image.Code_Buffer);
    state.Last_Address = image.Last_Address;
    // The name is set even when the date cannot be read.
    if (auto date = File_Date_Text(name))
        files.Set_File_Date(*date);
    files.Set_File_Name(name);
}

std::optional<std::vector<std::string>> Load_Image_File(Buffer_State& state, Operator_Dialogs& panel,
                                                        File_Inputs& files, const std::string& name)
{
    Image_Load load = Load_Image(name, state.Max_Address);
    if (!load.Image) {
        // Any reason follows in parentheses.
        panel.Message_Box(load.Refusal.empty() ? T::Open_Error : T::Open_Error + " (" + load.Refusal + ")");
        return std::nullopt;
    }
    Use_Image(state, files, name, std::move(*load.Image));
    // The capacity message comes after the buffer has already been replaced.
    if (load.Over_Capacity)
        panel.Message_Box(T::Over_Capacity);
    // Use_Image moved out only the code buffer, so the notes are still intact here.
    return std::move(load.Image->Notes);
}

bool Is_Binary_Name(const std::string& name)
{
    return Suffix_Of(name) == "bin";
}

Image_Format Save_Format(const std::string& name)
{
    if (Is_Binary_Name(name))
        return Image_Format::Raw;
    if (Is_S_Record_Name(name))
        return Image_Format::S_Record;
    return Image_Format::Intel_Hex;
}

std::optional<std::string> Image_File_Bytes(const Code_Buffer& buffer, Image_Format format, int32_t bound)
{
    switch (format) {
    case Image_Format::Intel_Hex: return Hex_File_Text(buffer, bound);
    case Image_Format::S_Record: return S_Record_File_Text(buffer, bound);
    case Image_Format::Raw: return Binary_File_Bytes(buffer, bound);
    // These formats have no writer, so Write_Image_File reports "cannot make an ELF image" and the
    // like.
    case Image_Format::Other_Load_File:
    case Image_Format::Elf: break;
    }
    return std::nullopt;
}

bool Write_Image_File(const Code_Buffer& buffer, const std::string& name, Image_Format format, int32_t bound,
                      std::string* why)
{
    const auto data = Image_File_Bytes(buffer, format, bound);
    if (!data) {
        if (why)
            *why = T::Cannot_Make + " " + Format_Name(format);
        return false;
    }
    return Write_Whole_File(name, *data, why);
}

bool Save_Image_File(const Code_Buffer& buffer, Operator_Dialogs& panel, const std::string& name, int32_t bound)
{
    // No why is passed, so the box shows no reason.
    if (!Write_Image_File(buffer, name, Save_Format(name), bound)) {
        panel.Message_Box(T::Save_Error);
        return false;
    }
    return true;
}

void Load_File_Action(Buffer_State& state, Operator_Dialogs& panel, File_Inputs& files, Operation_Status& status)
{
    const std::string name = panel.Open_File_Name();
    if (name.empty())
        return;
    const auto notes = Load_Image_File(state, panel, files, name);
    if (!notes)
        return;
    // The checksums are taken up to Max_Address, not the file's last address, and each note
    // follows after "; ".
    std::string text = T::Load_Complete + " " + Crc_Text(Image_Checksums(state.Code_Buffer, state.Max_Address));
    for (const std::string& note : *notes)
        text += "; " + note;
    status.Set_Status(2, text);
}

void Save_Operation(Buffer_State& state, Operator_Dialogs& panel, Operation_Status& status)
{
    status.Set_Status(2, T::Saving);
    std::string name = panel.Save_File_Name();
    if (name.empty())
        return;
    // Only the file-name part is checked, so a dot in a folder name does not count; "out" becomes
    // "out.hex" and is saved as Intel HEX.
    if (!QFileInfo(QString::fromStdString(name)).fileName().contains('.'))
        name += ".hex";
    // Set before the write, so it holds even when saving fails.
    state.Last_Address = state.Max_Address;
    if (Save_Image_File(state.Code_Buffer, panel, name, state.Max_Address))
        status.Set_Status(2, T::Save_Complete);
}

std::optional<std::string> File_Date_Text(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const QFileInfo info(QString::fromStdString(name));
    // A folder or a missing file has no date.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return QLocale::system().toString(info.lastModified(), QLocale::ShortFormat).toStdString();
}

void File_Timer_Tick(File_Inputs& files)
{
    const std::string name = files.File_Name();
    // This only refreshes the date label; nothing is reloaded here.
    if (name.empty() || !files.Auto_Reload())
        return;
    if (auto date = File_Date_Text(name))
        files.Set_File_Date(*date);
}

} // namespace kvd
