#pragma once

#include "core/Ref.h"

#include <string>

namespace kiln {

class DataVisitor;

// A reference-counted text, for the legacy containers and scripts.
class LegacyString : public Ref, public Clonable {
public:
    LegacyString();
    explicit LegacyString(const char* text);
    explicit LegacyString(const std::string& text);
    ~LegacyString() override;

    // Autoreleased; null when allocation fails.
    static LegacyString* create(const std::string& text);
    // Null for null bytes; otherwise the text up to the first zero byte.
    static LegacyString* createWithData(const unsigned char* bytes, unsigned long length);
    // The whole file as text (empty when it cannot be read).
    static LegacyString* createWithContentsOfFile(const std::string& filename);
    static LegacyString* createWithFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    const char* getCString() const { return _string.c_str(); }
    int length() const { return static_cast<int>(_string.length()); }
    int compare(const char* text) const;

    void append(const std::string& text) { _string.append(text); }

    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False only for the empty text, "0" and "false".
    bool boolValue() const;

    virtual bool isEqual(const Ref* other);
    virtual void acceptVisitor(DataVisitor& visitor);
    LegacyString* clone() const override;

    std::string _string;
};

} // namespace kiln
