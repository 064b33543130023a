// Generated settings texts read by the system's own profile functions and by ProfileFile:
// every lookup must give the same string and the same number. Runs where the Windows build
// runs (under Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"
#include "formats/profile/ProfileFile.h"
#include "platform/win32/Wide.h"

namespace vantrel {
namespace {

// Text i takes form i % 3, so each of the three forms gets 800 texts.
constexpr int kTexts = 2400;
// Both readers get the same number to return when a key is missing, so a key found by one and
// missed by the other shows up as a disagreement.
constexpr int kIntDefault = 77;

enum class Form { kAscii, kUtf8Bom, kUtf16Le };

// Makes control bytes visible in a failure message: 0x1A becomes \x1A, its high half picking the 1
// and its low half the A. The backslash is escaped too, so an escape in the message can't be
// mistaken for text from the file. Bytes from 0x80 up pass through, which leaves UTF-8 letters
// readable.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\') {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            out.append("\\x").push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Writes settings texts full of edge cases from small tables of parts. The seed is the text's
// number, so a failing text comes up again when the same build runs again.
class TextMaker {
  public:
    TextMaker(std::uint32_t seed, Form form) : random_(seed), form_(form) {}

    // One to twelve lines, about a third of them headers. Keys can come before the first header,
    // and sections and keys can repeat, which tests which of several matches is taken. Both line
    // breaks can occur in one text.
    std::string Text() {
        std::string text;
        const int lines = Pick(12) + 1;
        for (int i = 0; i < lines; ++i) {
            text.append(Pick(3) == 0 ? Header() : KeyLine());
            text.append(Pick(4) == 0 ? "\n" : "\r\n");
        }
        return text;
    }

  private:
    // Gives 0 to n - 1; n must be above zero.
    int Pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

    // An entry listed twice in a table is picked twice as often. The view points into a static
    // table and so outlives the call.
    template <std::size_t N>
    std::string_view OneOf(const std::string_view (&choices)[N]) {
        return choices[Pick(static_cast<int>(N))];
    }

    std::string Blanks() {
        // Besides space and tab these are the characters that count as blanks in such files:
        // vertical tab, form feed and 0x1A.
        static constexpr std::string_view kBlanks[] = {"",   "",   " ",    "\t",
                                                       "\v", "\f", "\x1A", "  \v"};
        return std::string(OneOf(kBlanks));
    }

    std::string Header() {
        static constexpr std::string_view kNames[] = {"a", "b", "A", " a ", "a]b", "c", "a\vb"};
        // The tails test where a name ends. "[a" with "]x]" is the section "a]x", since a name
        // runs to the last bracket, and the empty tail leaves a line that is no header unless the
        // name itself holds a bracket, as "a]b" does.
        static constexpr std::string_view kTails[] = {"]", "]", "] ; note", "]x]", "", "]]"};
        return Blanks() + "[" + std::string(OneOf(kNames)) + Blanks() + std::string(OneOf(kTails)) +
               Blanks();
    }

    std::string Letters(int count) {
        // The NUL needs its length spelled out, because a view made from the bare literal would be
        // empty. These letters stay within ASCII because Windows reads a file without a mark in
        // the machine's code page, where other bytes could mean different letters.
        static constexpr std::string_view kAsciiLetters[] = {"x", "y", "Z",
                                                             "1", " ", std::string_view("\0", 1)};
        // These letters take one to four bytes in UTF-8 and one or two units in UTF-16, so a size
        // counted in the wrong measure gives a different cut.
        static constexpr std::string_view kWideLetters[] = {
            "x", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", " ", std::string_view("\0", 1)};
        std::string out;
        for (int i = 0; i < count; ++i) {
            out.append(form_ == Form::kAscii ? OneOf(kAsciiLetters) : OneOf(kWideLetters));
        }
        return out;
    }

    std::string Value() {
        // Signs, base prefixes, a value beyond 32 bits and digit strings longer than the part
        // Windows reads: 1234567890123456789012345678901 has 31 digits.
        static constexpr std::string_view kNumbers[] = {"12",
                                                        "-7",
                                                        "+3",
                                                        "0x1F",
                                                        "0x",
                                                        "0b101",
                                                        "0o17",
                                                        "4294967297",
                                                        "12abc",
                                                        " \v 5",
                                                        "0000000000000000000000000000123",
                                                        "1234567890123456789012345678901",
                                                        "00000000000000000000000000009",
                                                        "-0000000000000000000000000001"};
        static constexpr std::string_view kQuotes[] = {"\"", "'"};
        switch (Pick(6)) {
            case 0:
                return std::string(OneOf(kNumbers));
            case 1:
            case 2: {
                const std::string quote(OneOf(kQuotes));
                // One quoted value in five lacks its closing quote, and a pair may enclose
                // nothing.
                return quote + Letters(Pick(8)) + (Pick(5) == 0 ? "" : quote);
            }
            case 3:
                // Up to 299 letters, so some values overrun even the largest fixed buffer of 256.
                return Letters(Pick(300));
            default:
                return Letters(Pick(10));
        }
    }

    std::string KeyLine() {
        // "K" and "k" name the same key, so a text can hold duplicates that differ in case.
        static constexpr std::string_view kKeys[] = {"k", "K", "n", "x y"};
        return Blanks() + std::string(OneOf(kKeys)) + Blanks() + "=" + Blanks() + Value() +
               Blanks();
    }

    std::mt19937 random_;
    Form form_;
};

// Puts the text in the encoding of its form, with the mark by which a reader recognises it.
std::string Bytes(std::string_view text, Form form) {
    switch (form) {
        case Form::kAscii:
            return std::string(text);
        case Form::kUtf8Bom:
            return "\xEF\xBB\xBF" + std::string(text);
        case Form::kUtf16Le: {
            std::string bytes = "\xFF\xFE";
            // wchar_t has 16 bits on Windows, so two bytes hold a unit, low byte first: U+00E9 is
            // written as E9 00.
            for (const wchar_t unit : WideFromUtf8(text)) {
                bytes.push_back(static_cast<char>(unit & 0xFF));
                bytes.push_back(static_cast<char>(unit >> 8));
            }
            return bytes;
        }
    }
    return {};
}

TEST(ProfileFileWin32Test, ReadsGeneratedTextsAsTheSystemDoes) {
    const test::TempDir dir;
    static constexpr std::string_view kSections[] = {"a", "b", "c", "a]b", "a\vb", "a]b]x"};
    static constexpr std::string_view kKeys[] = {"k", "n", "x y"};
    static constexpr Form kForms[] = {Form::kAscii, Form::kUtf8Bom, Form::kUtf16Le};
    int disagreements = 0;
    int textsDisagreeing = 0;
    for (int i = 0; i < kTexts; ++i) {
        const Form form = kForms[i % 3];
        const std::string text = TextMaker(static_cast<std::uint32_t>(i), form).Text();
        // A name of its own each time: the system keeps files it read in a cache.
        const std::string bytes = Bytes(text, form);
        const std::string path = dir.write("t" + std::to_string(i) + ".ini", bytes);
        const std::wstring widePath = WideFromUtf8(path);
        // Parsed from the very bytes that were written to disk, so both readers start from the
        // same input.
        const ProfileFile ours = ProfileFile::FromText(path, bytes);
        bool differs = false;
        for (const std::string_view section : kSections) {
            for (const std::string_view key : kKeys) {
                const std::wstring wideSection = WideFromUtf8(section);
                const std::wstring wideKey = WideFromUtf8(key);
                // The system returns an unsigned number; the cast turns 4294967289 back into -7.
                const int theirs = static_cast<int>(GetPrivateProfileIntW(
                    wideSection.c_str(), wideKey.c_str(), kIntDefault, widePath.c_str()));
                const int mine = ours.GetInt(section, key, kIntDefault);
                // The count rises only when the results differ. Past 20, shared with the string
                // checks below, disagreements are counted but not printed.
                if (theirs != mine && ++disagreements <= 20) {
                    ADD_FAILURE() << "number [" << Escaped(section) << "] " << key << " in \""
                                  << Escaped(text) << "\": system " << theirs << ", ours " << mine;
                }
                differs = differs || theirs != mine;
                // The value's length in UTF-16 units places three of the sizes below right where
                // it starts to fit: one unit goes to the closing NUL, so a value of 5 needs a size
                // of 6.
                const std::size_t length =
                    ours.Find(section, key) ? WideFromUtf8(*ours.Find(section, key)).size() : 0;
                for (const std::size_t size :
                     {std::size_t{1}, std::size_t{2}, std::size_t{5}, length, length + 1,
                      length + 2, std::size_t{30}, std::size_t{256}}) {
                    // The length is 0 for a missing key or an empty value, and a buffer without
                    // room has nothing to compare.
                    if (size == 0) {
                        continue;
                    }
                    std::wstring buffer(size, L'\0');
                    // The default ends in blanks, so their removal is compared as well.
                    const DWORD got = GetPrivateProfileStringW(
                        wideSection.c_str(), wideKey.c_str(), L"dflt  ", buffer.data(),
                        static_cast<DWORD>(size), widePath.c_str());
                    // The returned count leaves out the closing NUL, so this cuts the buffer to
                    // the text itself.
                    buffer.resize(got);
                    // The system may cut a letter beyond the first 65,536 in two; we stop
                    // before it.
                    if (!buffer.empty() && buffer.back() >= 0xD800 && buffer.back() <= 0xDBFF) {
                        buffer.pop_back();
                    }
                    const std::string theirText = Utf8FromWide(buffer);
                    // ProfileFile counts bytes in a file without a mark and UTF-16 units in one
                    // with a mark. The unmarked texts are pure ASCII, where both counts agree, so
                    // one size serves both readers.
                    const std::string myText = ours.GetString(section, key, "dflt  ", size);
                    if (theirText != myText && ++disagreements <= 20) {
                        ADD_FAILURE()
                            << "string [" << Escaped(section) << "] " << key << " size " << size
                            << " in \"" << Escaped(text) << "\": system \"" << Escaped(theirText)
                            << "\", ours \"" << Escaped(myText) << "\"";
                    }
                    differs = differs || theirText != myText;
                }
            }
        }
        // Counts a text once, however many of its lookups differ.
        textsDisagreeing += differs ? 1 : 0;
    }
    EXPECT_EQ(disagreements, 0) << textsDisagreeing << " of " << kTexts << " texts disagree";
}

}  // namespace
}  // namespace vantrel
