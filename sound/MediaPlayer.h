#pragma once

#include <QString>
#include <cstdint>
#include <memory>

// The main window's media player: holds one wave file open at a time and plays it without
// waiting. All players share the process's one audio output, which is opened by the first player
// and lasts for the whole run; without an output device the files are still opened and checked,
// and playing goes nowhere.
class MediaPlayer
{
public:
    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer &) = delete;
    MediaPlayer &operator=(const MediaPlayer &) = delete;

    // The wave file that Open opens; setting it opens or tests nothing.
    QString FileName;

    // Closes what is open, stopping its sound, then reads FileName and converts it for the
    // output. A failure raises the audio library's description of it and leaves nothing open.
    void Open();
    // Plays the open sound and returns at once. A sound still playing plays on and is not
    // restarted; one that has ended plays again from its start. Raises "No MCI device open" when
    // nothing is open.
    void Play();
    // Closes the open sound, if any, stopping it.
    void Close();

private:
    struct SdlFree {
        void operator()(std::uint8_t *bytes) const;
    };
    bool IsOpen = false;
    // The open sound, in the output's format, in memory that SDL allocated.
    std::unique_ptr<std::uint8_t, SdlFree> Sound;
    std::uint32_t SoundLength = 0;
};
