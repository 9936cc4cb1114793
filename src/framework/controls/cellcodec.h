#pragma once

#include <cstddef>
#include <string_view>

// What the bytes a list column stores for a cell mean: the list shows Shown(), and what
// leaves the program (the clipboard, exported files) is Kept(), the value itself. A column
// without a codec stores the text it shows, which is also its value.
class CCellCodec {
public:
    enum class Type { Null, Text, Number, Bool };
    struct Value {
        Type type = Type::Null;
        std::string_view text;  // Bool: "0" or "1"; Number: its digits as the kept value gives them
    };
    // Room a codec may use in the scratch buffer it is given.
    static constexpr size_t kScratchSize = 512;

    virtual ~CCellCodec() = default;

    // The text shown for `stored`: part of `stored` or written to `scratch`.
    virtual std::string_view Shown(std::string_view stored, char* scratch) const = 0;
    // The kept value of `stored`; its text is part of `stored` or written to `scratch`.
    virtual Value Kept(std::string_view stored, char* scratch) const = 0;
};
