#pragma once

struct ssh_session_struct;

namespace tablemill {

struct SshHop;

// Logs in to a connected, checked `hop`: the profile's own key file (then its password) when it
// sets one; otherwise its password, the SSH agent (unless the config says IdentitiesOnly) and
// the config's key files in order. Throws DatabaseError naming the hop and what it refused.
void SshAuthenticate(ssh_session_struct* session, const SshHop& hop);

}  // namespace tablemill
