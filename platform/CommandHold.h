#pragma once

// While a save waits for another copy of the game to finish its own, our commands are held: the
// guard every handler of ours runs through (Guarded) drops them, and the application object
// disables its windows and refuses their closing. The save works on values taken before it
// waited, and a command run inside the wait (a new game, the clearing of the settings) would
// change the game or the file under it.
class CommandHold
{
public:
    CommandHold()
    {
        if (Count++ == 0 && Changed)
            Changed(true);
    }
    ~CommandHold()
    {
        if (--Count == 0 && Changed)
            Changed(false);
    }
    CommandHold(const CommandHold &) = delete;
    CommandHold &operator=(const CommandHold &) = delete;

    static bool Held() { return Count > 0; }

    // Told when the first hold begins and when the last one ends.
    static inline void (*Changed)(bool held) = nullptr;

private:
    static inline int Count = 0;
};
