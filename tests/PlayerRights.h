#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, file modes bind this thread as they bind a player: root's rights to read,
// write and change files past their modes and to give files away are set aside (nothing changes
// for anyone else), so that a file of mode 000 or a folder that may not be written is refused to
// the test as it is to a player.
class PlayerRights
{
public:
    PlayerRights()
    {
        Saved = syscall(SYS_capget, &Header, Old) == 0;
        if (!Saved)
            return;
        __user_cap_data_struct reduced[2] = {Old[0], Old[1]};
        for (const unsigned capability :
             {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[capability / 32].effective &= ~(1u << capability % 32);
        syscall(SYS_capset, &Header, reduced);
    }
    ~PlayerRights()
    {
        if (Saved)
            syscall(SYS_capset, &Header, Old);
    }
    PlayerRights(const PlayerRights &) = delete;
    PlayerRights &operator=(const PlayerRights &) = delete;

private:
    __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Old[2]{};
    bool Saved = false;
};
