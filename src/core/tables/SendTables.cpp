#include "SendTables.h"

#include "WindowSend.h"
#include "connection/SshTunnels.h"

namespace tablemill {

SendReport SendTables(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                      TableList& list2, Side source, const SendOptions& options) {
    // The send may run on a thread of its own (the window program's): its sessions share one SSH
    // connection per profile for the whole send, and a new host key is put to the send's user.
    const SshTunnelScope tunnels(&ui);
    WindowSend send(ui, profiles, list1, list2, source, options);
    return send.run();
}

}  // namespace tablemill
