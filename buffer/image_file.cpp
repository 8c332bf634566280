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
    return first == std::string_view::npos ? std::string_view() : bytes.substr(first);
}

bool Has_Record_Line(std::string_view text)
{
    bool found = false;
    For_Each_Line(text, [&](std::string_view line) {
        found = !line.empty() && line[0] == ':';
        return !found;
    });
    return found;
}

Image_Load Read_Image(const std::string& path, std::string_view bytes)
{
    if (Is_Binary_Name(path))
        return {Read_Binary(bytes), "", false};
    if (Is_Elf(bytes))
        return Read_Elf(bytes);
    const std::string_view start = Text_Start(bytes);
    if (start.empty() || start[0] == ':')
        return {Read_Hex_Text(bytes), "", false};
    if (Is_S_Record_Text(start))
        return {Read_S_Record_File(path), "", false};
    Other_Format_Read other = Read_Other_Load_File(path);
    if (other.Recognised)
        return {std::move(other.Image), "", false};
    // Text before the first record has always been passed over by the HEX reader.
    if (Has_Record_Line(bytes))
        return {Read_Hex_Text(bytes), "", false};
    return {std::nullopt, T::Not_Image, false};
}

} // namespace

Image_Load Load_Image(const std::string& path, int32_t max_address)
{
    const auto bytes = Read_Whole_File(path, Largest_Image_File);
    if (!bytes)
        return {};
    Image_Load load = Read_Image(path, *bytes);
    load.Over_Capacity = load.Image && load.Image->Last_Address > max_address;
    return load;
}

std::optional<std::vector<std::string>> Load_Image_File(Buffer_State& state, Operator_Dialogs& panel,
                                                        File_Inputs& files, const std::string& name)
{
    Image_Load load = Load_Image(name, state.Max_Address);
    if (!load.Image) {
        panel.Message_Box(load.Refusal.empty() ? T::Open_Error : T::Open_Error + " (" + load.Refusal + ")");
        return std::nullopt;
    }
    state.Code_Buffer = std::move(load.Image->Code_Buffer);
    state.Last_Address = load.Image->Last_Address;
    if (auto date = File_Date_Text(name))
        files.Set_File_Date(*date);
    files.Set_File_Name(name);
    if (load.Over_Capacity)
        panel.Message_Box(T::Over_Capacity);
    return std::move(load.Image->Notes);
}

bool Is_Binary_Name(const std::string& name)
{
    return Suffix_Of(name) == "bin";
}

std::optional<std::string> Image_File_Bytes(const Code_Buffer& buffer, const std::string& name, int32_t bound)
{
    if (Is_Binary_Name(name))
        return Binary_File_Bytes(buffer, bound);
    if (Is_S_Record_Name(name))
        return S_Record_File_Text(buffer, bound);
    return Hex_File_Text(buffer, bound);
}

bool Save_Image_File(const Code_Buffer& buffer, Operator_Dialogs& panel, const std::string& name, int32_t bound)
{
    const auto data = Image_File_Bytes(buffer, name, bound);
    if (!data || !Write_Whole_File(name, *data)) {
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
    if (!QFileInfo(QString::fromStdString(name)).fileName().contains('.'))
        name += ".hex";
    state.Last_Address = state.Max_Address;
    if (Save_Image_File(state.Code_Buffer, panel, name, state.Max_Address))
        status.Set_Status(2, T::Save_Complete);
}

std::optional<std::string> File_Date_Text(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const QFileInfo info(QString::fromStdString(name));
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return QLocale::system().toString(info.lastModified(), QLocale::ShortFormat).toStdString();
}

void File_Timer_Tick(File_Inputs& files)
{
    const std::string name = files.File_Name();
    if (name.empty() || !files.Auto_Reload())
        return;
    if (auto date = File_Date_Text(name))
        files.Set_File_Date(*date);
}

} // namespace kvd
