// The file-name box, its date label and the auto-reload option: the file the operator
// works with.
#pragma once
#include <string>

namespace kvd {

class File_Inputs {
public:
    virtual ~File_Inputs() = default;

    virtual std::string File_Name() const { return {}; }
    virtual void Set_File_Name(const std::string& /*name*/) {}
    virtual void Set_File_Date(const std::string& /*text*/) {}
    virtual bool Auto_Reload() const { return false; }
};

} // namespace kvd
