/*
 * Lays a message out as lines that fit a box, measuring through the host's TextMeasure.
 * RoomForMessage gives the pixels; LayOutMessage splits the text at line breaks, wraps each line,
 * then adds list items while they fit and counts the rest. FitMessage puts that result into a copy
 * of the request, while WholeMessageText joins the same parts without measuring.
 */
#include "window/MessageLayout.h"

#include <algorithm>
#include <vector>

namespace vantrel {

namespace {

constexpr char kMoreStart[] = "... and ";
constexpr char kMoreEnd[] = " more";

std::string MoreLine(std::size_t count) {
    return kMoreStart + std::to_string(count) + kMoreEnd;
}

// Gives one line more than there are breaks: an empty text is one empty line, and a trailing break
// leaves an empty last line, so blank lines survive into the box.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        lines.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) {
            return lines;
        }
        at = end + 1;
    }
}

// Where each character of UTF-8 text starts, and its end.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character; any other byte starts one.
        // Cutting only at starts keeps characters whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    // The end entry makes the count of characters starts.size() - 1 and lets a tail of no
    // characters begin at the end of the word.
    starts.push_back(text.size());
    return starts;
}

// The word with as much of its start and end as fit `width` around an ellipsis.
std::string ElideMiddle(std::string_view word, const TextMeasure& measure, int width) {
    const std::vector<std::size_t> starts = CharacterStarts(word);
    const std::size_t characters = starts.size() - 1;
    const auto elided = [&](std::size_t keep) {
        // The head takes the odd character: keeping 5 leaves 3 in front and 2 behind.
        const std::size_t head = (keep + 1) / 2;
        const std::size_t tail = keep - head;
        return std::string(word.substr(0, starts[head])) + kMessageEllipsis +
               std::string(word.substr(starts[characters - tail]));
    };
    // The most characters kept that still fit: widths grow with what is kept.
    std::size_t low = 0;
    std::size_t high = characters;
    while (low < high) {
        // Rounded up so that the search ends: with low 3 and high 4, rounding down would try 3
        // again and again.
        const std::size_t mid = (low + high + 1) / 2;
        if (measure.TextWidth(elided(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    // When nothing fits, low is 0 and the ellipsis stands alone, even if it is wider than the
    // width.
    return elided(low);
}

// One line of the text as lines of the box: broken at spaces, a lone word too wide
// shortened in its middle.
std::vector<std::string> Wrap(std::string_view line, const TextMeasure& measure, int width) {
    std::vector<std::string> out;
    std::string current;
    std::size_t at = 0;
    // The bound is inclusive so that an empty line passes once and comes out as one empty line.
    while (at <= line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        const std::string_view word = line.substr(at, end - at);
        std::string joined =
            current.empty() ? std::string(word) : current + ' ' + std::string(word);
        if (current.empty() || measure.TextWidth(joined) <= width) {
            current = std::move(joined);
        } else {
            out.push_back(std::move(current));
            current = std::string(word);
        }
        // A line with a space was measured when it was joined, so only a lone word can still be
        // too wide.
        if (measure.TextWidth(current) > width && current.find(' ') == std::string::npos) {
            current = ElideMiddle(current, measure, width);
        }
        at = end + 1;
    }
    out.push_back(std::move(current));
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text.append(i == 0 ? "" : "\n").append(lines[i]);
    }
    return text;
}

}  // namespace

MessageRoom RoomForMessage(const WindowRect& workArea, int chromeWidth, int chromeHeight) {
    const int boxWidth = workArea.width * kMessageWidthShare / kMessageWidthParts;
    // At least one pixel each way, however large the chrome. A work area 1920 wide gives 1280,
    // less a chrome of 100 leaves 1180.
    return MessageRoom{std::max(1, boxWidth - chromeWidth),
                       std::max(1, workArea.height - chromeHeight)};
}

std::string LayOutMessage(const MessageBoxRequest& request, const TextMeasure& measure,
                          const MessageRoom& room) {
    const int lineHeight = std::max(1, measure.LineHeight());
    // A height of 100 with lines of 15 gives 6 lines; a room lower than one line still gets one.
    const std::size_t most = static_cast<std::size_t>(std::max(1, room.height / lineHeight));
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(request.text)) {
        for (std::string& part : Wrap(line, measure, room.width)) {
            lines.push_back(std::move(part));
        }
    }
    if (lines.size() > most) {
        // A text taller than the screen on its own keeps its start.
        lines.resize(most);
        return Join(lines);
    }
    const std::size_t shownAtMost = std::min(request.list.size(), request.listMost);
    std::size_t shown = 0;
    for (; shown < shownAtMost; ++shown) {
        std::vector<std::string> item = Wrap(request.list[shown], measure, room.width);
        // Room is kept for the last line, which counts the rest, unless none is left.
        const bool last = shown + 1 == request.list.size();
        // An item goes in whole or not at all. With room for 10 lines, 7 of text and four items of
        // one line, two go in (9, then 10 needed), the third would need 11, and the tenth line
        // reads "... and 2 more".
        const std::size_t needed = lines.size() + item.size() + (last ? 0 : 1);
        if (needed > most) {
            break;
        }
        for (std::string& part : item) {
            lines.push_back(std::move(part));
        }
    }
    if (shown < request.list.size()) {
        // Counts what the height cut off together with what listMost did.
        lines.push_back(MoreLine(request.list.size() - shown));
    }
    return Join(lines);
}

MessageBoxRequest FitMessage(const MessageBoxRequest& request, const TextMeasure& measure,
                             const MessageRoom& room) {
    MessageBoxRequest fitted = request;
    fitted.text = LayOutMessage(request, measure, room);
    // The items are lines of the text now; left in the list they would be there twice.
    fitted.list.clear();
    return fitted;
}

std::string WholeMessageText(const MessageBoxRequest& request) {
    std::string text = request.text;
    const std::size_t shown = std::min(request.list.size(), request.listMost);
    for (std::size_t i = 0; i < shown; ++i) {
        text.append("\n").append(request.list[i]);
    }
    if (shown < request.list.size()) {
        text.append("\n").append(MoreLine(request.list.size() - shown));
    }
    return text;
}

}  // namespace vantrel
