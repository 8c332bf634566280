/*
 * Turns the image files' one load and one save into a run's file operations. A load is checked
 * against the part's last address and summed over the part's whole range before its image is
 * handed to the buffer, and a failure comes back as a sentence rather than a flag. The second load
 * gives the first a scratch buffer and file list of its own, so a file's figures come from one
 * place whichever way it is loaded.
 */
#include "image_loads.h"

#include "hex_text.h"
#include "image_file.h"
#include "run_texts.h"

#include <QDir>
#include <QFileInfo>

namespace kvd {

namespace T = Run_Texts;

namespace {

// The load's refusal in kvd738's words: the reader's own reason where it gave one,
// else what the format's reader could not take.
std::string Refusal(const Image_Load& load)
{
    // A read fault is told before anything else, with the reader's words after the fixed text.
    if (!load.Read_Fault.empty())
        return T::Cannot_Read + ": " + load.Read_Fault;
    // A reason the reader gave, or a load whose format was never settled, is returned as it
    // stands.
    if (!load.Refusal.empty() || !load.Format)
        return load.Refusal;
    switch (*load.Format) {
    case Image_Format::Intel_Hex: return T::Not_Hex_File;
    case Image_Format::S_Record: return T::Not_S_Record_File;
    case Image_Format::Other_Load_File: return T::Not_Load_File;
    case Image_Format::Elf: return T::Not_Elf_File;
    case Image_Format::Raw: return T::Not_Binary_Image;
    }
    // Reached only for a format value outside the listed ones.
    return {};
}

} // namespace

Run_File_Load Load_Run_File(Buffer_State& state, File_Inputs& files, const std::string& name,
                            const Device_Record& part, std::optional<Image_Format> as)
{
    Image_Load load = Load_Image(name, part.Max_Address, as);
    Run_File_Load refused;
    // A file that loaded but runs past the part is refused too, its message naming the file's last
    // address and the part's, both in hex.
    if (!load.Image || load.Over_Capacity) {
        refused.Refusal = !load.Image ? Refusal(load)
                                      : T::Reaches + " " + Address_To_Hex(load.Image->Last_Address) + ", " + T::Past_The
                                            + " " + part.Part_Name + T::Last_Address + " "
                                            + Address_To_Hex(part.Max_Address);
        return refused;
    }
    // The notes and figures are taken before the image is moved into Use_Image. Image_Bytes counts
    // from address 0, so an image whose last byte sits at 0x3FF gives 1024.
    Run_File_Load loaded{"", std::move(load.Image->Notes), Image_Checksums(load.Image->Code_Buffer, part.Max_Address),
                         load.Image->Last_Address + 1};
    Use_Image(state, files, name, std::move(*load.Image));
    return loaded;
}

Run_File_Load Load_Run_File(const std::string& name, const Device_Record& part, std::optional<Image_Format> as)
{
    Buffer_State scratch;
    File_Inputs files;
    return Load_Run_File(scratch, files, name, part, as);
}

std::string Save_Run_File(const Code_Buffer& buffer, const std::string& name, std::optional<Image_Format> as,
                          int32_t bound)
{
    std::string why;
    // With no format asked for, the one the name's extension implies is used.
    if (!Write_Image_File(buffer, name, as ? *as : Save_Format(name), bound, &why))
        return T::Cannot_Write + ": " + why;
    return {};
}

bool Same_File(const std::string& a, const std::string& b)
{
    const QFileInfo first(QString::fromStdString(a)), second(QString::fromStdString(b));
    // A name that exists never matches one that does not.
    if (first.exists() != second.exists())
        return false;
    // canonicalFilePath resolves links and is empty for a missing file, so it is compared only
    // when both exist.
    if (first.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    // Neither exists: the absolute paths are compared with . and .. and doubled separators
    // removed, so "a/../b" and "b" match.
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

} // namespace kvd
