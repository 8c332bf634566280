/*
 * Wraps the image-file load and save so the command line gets a single refusal string.
 * Load_Job_File passes the name, the part's last address and any forced format to Load_Image. It
 * refuses on a read fault, an unreadable file or an image past the part, and only then hands the
 * image to Use_Image. Save_Job_File writes in the forced format, or otherwise in the one
 * Save_Format picks from the name.
 */
#include "job_files.h"

#include "cli_texts.h"
#include "hex_text.h"
#include "image_file.h"

namespace kvd {

namespace T = Cli_Texts;

namespace {

// The load's refusal in kvd738's words: the reader's own reason where it gave one,
// else what the format's reader could not take.
std::string Refusal(const Image_Load& load)
{
    // A failed read outranks everything else and keeps the reader's own words after kvd738's
    // prefix.
    if (!load.Read_Fault.empty())
        return T::Cannot_Read + ": " + load.Read_Fault;
    // A refusal the reader worded itself is passed on unchanged.
    if (!load.Refusal.empty() || !load.Format)
        return load.Refusal;
    // Otherwise the format the reader tried picks a fixed reason.
    switch (*load.Format) {
    case Image_Format::Intel_Hex: return T::Not_Hex_File;
    case Image_Format::S_Record: return T::Not_S_Record_File;
    case Image_Format::Other_Load_File: return T::Not_Load_File;
    case Image_Format::Elf: return T::Not_Elf_File;
    case Image_Format::Raw: return T::Not_Binary_Image;
    }
    return {};
}

} // namespace

Job_File_Load Load_Job_File(Buffer_State& state, File_Inputs& files, const std::string& name,
                            const Device_Record& part, std::optional<Image_Format> as)
{
    Image_Load load = Load_Image(name, part.Max_Address, as);
    if (!load.Image)
        return {Refusal(load), {}};
    // This is checked only after the image exists, so the message can quote the image's last
    // address beside the part's.
    if (load.Over_Capacity)
        return {T::Reaches + " " + Address_To_Hex(load.Image->Last_Address) + ", " + T::Past_The + " " + part.Part_Name
                    + T::Last_Address + " " + Address_To_Hex(part.Max_Address),
                {}};
    // The notes are moved out first because Use_Image consumes the image.
    std::vector<std::string> notes = std::move(load.Image->Notes);
    Use_Image(state, files, name, std::move(*load.Image));
    return {"", std::move(notes)};
}

std::string Save_Job_File(const Code_Buffer& buffer, const std::string& name, std::optional<Image_Format> as,
                          int32_t bound)
{
    std::string why;
    if (!Write_Image_File(buffer, name, as ? *as : Save_Format(name), bound, &why))
        return T::Cannot_Write + ": " + why;
    return {};
}

} // namespace kvd
