/*
 * Loads the loadable segments of an ELF file into a blank image by physical address. Read_Elf
 * checks the file's kind and header through libelf and refuses any machine but the AVR or the 8051
 * with a message naming it. Whole then confirms that the tables and sections lie inside the bytes,
 * and each PT_LOAD segment that has file data is stored. AVR segments at or above 0x800000 are
 * skipped, with a note naming their region. Any other failure returns an empty Image_Load.
 */
#include "elf_image.h"

#include "image_file_texts.h"

#include <gelf.h>

#include <memory>
#include <sstream>

namespace kvd {

namespace {

namespace T = Image_File_Texts;

// avr-gcc puts what is not flash at these physical addresses, each region 64 KB at most.
constexpr GElf_Addr Avr_Flash_End = 0x800000;
struct Avr_Region {
    GElf_Addr Base;
    const char* Name;
};
constexpr Avr_Region Avr_Regions[] = {{0x810000, ".eeprom"}, {0x820000, ".fuse"},      {0x830000, ".lock"},
                                      {0x840000, ".signature"}, {0x850000, ".user_signatures"}};

std::string Avr_Region_Name(GElf_Addr address)
{
    // Each region spans 64 KB from its base, so 0x812345 falls in .eeprom. An address in no region
    // comes back as upper-case hex, such as 0x860000.
    for (const Avr_Region& r : Avr_Regions)
        if (address >= r.Base && address < r.Base + 0x10000)
            return r.Name;
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << address;
    return text.str();
}

std::string Machine_Name(int machine)
{
    switch (machine) {
    case EM_386: return "Intel 80386";
    case EM_X86_64: return "x86-64";
    case EM_ARM: return "ARM";
    case EM_AARCH64: return "AArch64";
    case EM_RISCV: return "RISC-V";
    case EM_MSP430: return "MSP430";
    case EM_PPC: return "PowerPC";
    case EM_PPC64: return "PowerPC 64";
    case EM_MIPS: return "MIPS";
    case EM_SPARC: return "SPARC";
    case EM_S390: return "S/390";
    case EM_68K: return "Motorola 68000";
    case EM_SH: return "SuperH";
    case EM_XTENSA: return "Xtensa";
    default: return "machine " + std::to_string(machine);
    }
}

bool Within(std::string_view bytes, uint64_t offset, uint64_t size)
{
    // Subtracting only after offset is known to fit means offset plus size is never computed, so
    // it cannot overflow.
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

// A file cut short may still hold whole segments; its tables and sections tell.
bool Whole(Elf* elf, const GElf_Ehdr& header, std::string_view bytes)
{
    // The count times the entry size is taken in 64 bits, so a large table size does not wrap.
    if (!Within(bytes, header.e_phoff, uint64_t(header.e_phnum) * header.e_phentsize)
        || !Within(bytes, header.e_shoff, uint64_t(header.e_shnum) * header.e_shentsize))
        return false;
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
        GElf_Shdr entry;
        if (!gelf_getshdr(section, &entry))
            return false;
        // SHT_NOBITS sections occupy no bytes in the file, so their offset and size are not
        // checked.
        if (entry.sh_type != SHT_NOBITS && !Within(bytes, entry.sh_offset, entry.sh_size))
            return false;
    }
    return true;
}

struct Elf_Closer {
    void operator()(Elf* elf) const { elf_end(elf); }
};

} // namespace

bool Is_Elf(std::string_view bytes)
{
    return bytes.size() >= SELFMAG && bytes.substr(0, SELFMAG) == std::string_view(ELFMAG, SELFMAG);
}

Image_Load Read_Elf(std::string_view bytes)
{
    // elf_version runs once per process, when the static is initialized. If it fails, every call
    // returns empty.
    static const bool ready = elf_version(EV_CURRENT) != EV_NONE;
    if (!ready)
        return {};
    // libelf reads from memory it may write to; the caller's bytes stay as they are.
    std::string copy(bytes);
    const std::unique_ptr<Elf, Elf_Closer> elf(elf_memory(copy.data(), copy.size()));
    GElf_Ehdr header;
    size_t segments = 0;
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF || !gelf_getehdr(elf.get(), &header)
        || elf_getphdrnum(elf.get(), &segments) != 0)
        return {};
    const bool avr = header.e_machine == EM_AVR;
    if (!avr && header.e_machine != EM_8051)
        return {std::nullopt, T::Other_Machine + " " + Machine_Name(header.e_machine), false};
    if (!Whole(elf.get(), header, bytes))
        return {};

    Loaded_Image image = Blank_Image();
    bool any = false;
    for (size_t i = 0; i < segments; ++i) {
        GElf_Phdr segment;
        if (!gelf_getphdr(elf.get(), int(i), &segment))
            return {};
        if (segment.p_type != PT_LOAD || segment.p_filesz == 0)
            continue;
        // The segment header's offset and size come from the file, so they are checked before the
        // bytes are read from the caller's view.
        if (!Within(bytes, segment.p_offset, segment.p_filesz))
            return {};
        if (avr && segment.p_paddr >= Avr_Flash_End) {
            image.Notes.push_back(T::Ignored + " " + Avr_Region_Name(segment.p_paddr) + ", "
                                  + std::to_string(segment.p_filesz) + " " + T::Bytes_Flash_Only);
            continue;
        }
        // Only the start address is checked here. Store_Bytes judges the rest, and a false from it
        // fails the whole load.
        if (segment.p_paddr > GElf_Addr(Buffer_Cells)
            || !Store_Bytes(image, int64_t(segment.p_paddr),
                            reinterpret_cast<const uint8_t*>(bytes.data() + segment.p_offset), segment.p_filesz))
            return {};
        any = true;
    }
    // A file whose loadable segments were all empty or skipped gives no image.
    if (!any)
        return {};
    return {std::move(image), "", false};
}

} // namespace kvd
