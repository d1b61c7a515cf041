// Tolerant reading of JSON values for the session file, the settings file and
// the analysis cache: parsing that refuses what would crash the parser, and
// conversions of juce::var values that give 0, false or an empty text for
// anything missing or of the wrong type instead of failing; and the builder of
// the objects the writers turn into text. Used by the session reader and
// writer, the settings file and the analysis cache.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright::persistence
{

// Parses text that should hold one JSON object. On failure returns false and
// sets reason to the parser's message, or to a short sentence for text that is
// empty, not an object, or outside the bounds of JsonShape.h (too deeply
// nested, too many keys or values); result is then untouched.
bool parseJsonObject (const juce::String& text, juce::var& result, juce::String& reason);

// The object behind a value, or nullptr when the value is not an object.
const juce::DynamicObject* asObject (const juce::var& value);

// Missing keys and a null object give an empty value.
bool hasKey (const juce::DynamicObject* object, const juce::Identifier& key);
juce::var valueOf (const juce::DynamicObject* object, const juce::Identifier& key);

// The key exists and its value is not null.
bool hasValue (const juce::DynamicObject* object, const juce::Identifier& key);

// Strings as they are, numbers and booleans as their text; objects, arrays and
// null give an empty text (JUCE would give an object's address).
juce::String textOf (const juce::var& value);

// Integers as they are; fractional numbers truncated toward zero and clamped
// to the range (JUCE's cast is undefined outside it); booleans 0 or 1; strings
// by their leading integer, saturating; anything else 0.
int64_t int64Of (const juce::var& value);
int32_t int32Of (const juce::var& value);  // int64Of clamped to 32 bits

// Numbers as they are, with infinities read as 0; booleans 0 or 1; strings by
// their leading number; anything else 0.
double doubleOf (const juce::var& value);
float floatOf (const juce::var& value);  // doubleOf clamped to the float range

// Booleans as they are; numbers true when not 0; strings "true" or a non-zero
// integer; anything else false.
bool boolOf (const juce::var& value);

// Builds objects whose keys keep the order they are set in.
class JsonObjectBuilder
{
public:
    JsonObjectBuilder();

    JsonObjectBuilder& set (const juce::Identifier& key, const juce::var& value);
    JsonObjectBuilder& set (const juce::Identifier& key, const juce::String& value);
    JsonObjectBuilder& set (const juce::Identifier& key, const char* value);
    JsonObjectBuilder& set (const juce::Identifier& key, bool value);
    JsonObjectBuilder& set (const juce::Identifier& key, int32_t value);
    JsonObjectBuilder& set (const juce::Identifier& key, int64_t value);
    JsonObjectBuilder& set (const juce::Identifier& key, uint64_t value);  // written as its 64-bit pattern
    JsonObjectBuilder& set (const juce::Identifier& key, double value);
    JsonObjectBuilder& set (const juce::Identifier& key, float value);  // widened to double

    juce::var build() const { return value; }

private:
    juce::var value;
    juce::DynamicObject* object = nullptr;
};

} // namespace cvt::tunewright::persistence
