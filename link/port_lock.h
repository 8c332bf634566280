// A board's port held by one process for as long as it works with the board: an advisory
// lock (flock) on a file of the port's own, which the kernel lets go when the process ends
// however it ends. The file names its holder, so that a program refused can say who has
// the board. It is not Qt Serial Port's lock file (LCK.., held only while the port is open
// for an exchange): the two never meet. A lock is one device's, not one name's: a name the
// system gives again (a pseudo-terminal's number, an adapter plugged in anew) is another
// lock, so that a process still holding the board that went is no holder of the new one.
#pragma once
#include <QString>

#include <memory>
#include <string>

namespace kvd {

class Port_Lock {
public:
    // Holds the port whose device is device (a path, links followed here), naming this
    // process; nothing, and holder says who has it ("Station (process 4711)"), when
    // another process holds it, or why the lock cannot be taken.
    static std::unique_ptr<Port_Lock> Take(const QString& device, std::string& holder);
    // The file whose lock holds device, as it is now.
    static QString Path(const QString& device);
    ~Port_Lock();
    Port_Lock(const Port_Lock&) = delete;
    Port_Lock& operator=(const Port_Lock&) = delete;

private:
    Port_Lock(int descriptor, QString path) : Descriptor(descriptor), File(std::move(path)) {}
    int Descriptor;
    QString File;
};

} // namespace kvd
