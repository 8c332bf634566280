// Which device stands behind COM1 to COM8, and whether it is there.
#pragma once
#include <QString>

namespace kvd {

// The folder where COMn may be a link to a device: KVD738_PORT_DIR, else
// kvd738/ports in the user's configuration folder.
QString Port_Folder();
// The device that COMn names: COMn on Windows; elsewhere the link COMn in the
// ports folder when there is one, else /dev/ttyS<n-1>.
QString Port_Path(int n);
// True when COMn is a character device that opens for query without being touched.
bool Com_Port_Exists(int n);

} // namespace kvd
