// The chat log: every line the host prints into its message area, one text
// line each ("colour,text" and a line feed) in the user's code page, so that
// the last lines can be shown again when the player enters the next game.
// The file is outside input: whatever bytes it holds, a read keeps what it
// can use and leaves the rest.
//
// One lock serves the file: an append (the window thread) and a replay's read
// and rewrite (the tick thread) never overlap. It is never held while host
// code runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mrvn {

// Relative to the current folder; the folder is the game log's and is not
// created here.
inline constexpr const char* kChatLogPath = "mrvnlogs/mrvn_chat.log";
inline constexpr size_t kChatLogReplayLines = 20;
// The longest line, its line feed not counted; a longer stored line is damage.
inline constexpr size_t kChatLogLineBytes = 4096;
// What a replay reads from the end of the file: enough for 20 whole lines.
inline constexpr size_t kChatLogWindowBytes = kChatLogReplayLines * (kChatLogLineBytes + 1);

// Appends "colour,text" and a line feed. The text (`length` units) is
// converted to the user's code page ('?' for what it cannot hold), a line
// break in it becomes a blank so the line stays one line, and what does not
// fit in a line is cut. When the file does not end in a line feed (an append
// cut short), one is written first. False when the file could not be opened
// or written: the line is lost, and a write cut short is taken back, so the
// file keeps its size from before the append.
bool AppendChatLogLine(const char* path, int32_t colour, const char16_t* text, size_t length);

// A stored line a replay kept; the text points into its ChatLogTail.
struct ChatLogLine {
    uint8_t colour;
    const char* text;   // the bytes after the first comma, in the user's code page
    size_t length;
};

class ChatLogTail {
public:
    size_t count() const { return count_; }
    const ChatLogLine& operator[](size_t index) const { return lines_[index]; }
    // True when the file was replaced by exactly the kept lines.
    bool rewritten() const { return rewritten_; }

private:
    friend ChatLogTail TakeChatLogTail(const char* path);
    std::unique_ptr<char[]> buffer_;
    ChatLogLine lines_[kChatLogReplayLines] = {};
    size_t count_ = 0;
    bool rewritten_ = false;
};

// Under the file's lock: reads the last kChatLogWindowBytes of the file (a
// partial first line of that window is dropped), keeps its last 20 lines
// whose part before the first comma is a decimal from 0 to 255 (a last line
// without its line feed counts; a CR before a line feed is not part of the
// line; the lines are rewritten with the bytes they were stored with), and
// replaces the file by exactly those lines through a temporary
// file beside it. When the replacement fails the file stays as it was. A
// missing or unreadable file, or one without such a line, gives no lines and
// is left alone.
ChatLogTail TakeChatLogTail(const char* path);

}   // namespace mrvn
