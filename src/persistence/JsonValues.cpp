// Tolerant JSON value reading and the common JSON output format of the
// persistence files.
#include "persistence/JsonValues.h"

#include "persistence/JsonShape.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace cvt::tunewright::persistence
{

namespace
{
int64_t int64FromDouble (double d)
{
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (std::isnan (d))
        return 0;
    if (d >= limit)
        return std::numeric_limits<int64_t>::max();
    if (d <= -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t> (d);  // truncates toward zero
}

int64_t int64FromText (const juce::String& text)
{
    const long long parsed = std::strtoll (text.toRawUTF8(), nullptr, 10);  // saturates on overflow
    return static_cast<int64_t> (parsed);
}
} // namespace

bool parseJsonObject (const juce::String& text, juce::var& result, juce::String& reason)
{
    if (auto problem = jsonShapeProblem ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }); problem.isNotEmpty())
    {
        reason = std::move (problem);
        return false;
    }

    juce::var parsed;
    const auto parseResult = juce::JSON::parse (text, parsed);
    if (parseResult.failed())
    {
        reason = parseResult.getErrorMessage();
        return false;
    }
    if (parsed.isVoid())
    {
        reason = "the text is empty.";  // JUCE accepts white space alone without a message
        return false;
    }
    if (parsed.isArray() || parsed.getDynamicObject() == nullptr)  // JUCE counts arrays as objects too
    {
        reason = "the top level is not an object.";
        return false;
    }
    result = parsed;
    return true;
}

const juce::DynamicObject* asObject (const juce::var& value)
{
    return value.isArray() ? nullptr : value.getDynamicObject();  // JUCE counts arrays as objects too
}

bool hasKey (const juce::DynamicObject* object, const juce::Identifier& key)
{
    return object != nullptr && object->hasProperty (key);
}

juce::var valueOf (const juce::DynamicObject* object, const juce::Identifier& key)
{
    return object != nullptr ? object->getProperty (key) : juce::var();
}

bool hasValue (const juce::DynamicObject* object, const juce::Identifier& key)
{
    if (object == nullptr)
        return false;
    const auto* found = object->getProperties().getVarPointer (key);
    return found != nullptr && ! found->isVoid() && ! found->isUndefined();
}

juce::String textOf (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();
    return {};
}

int64_t int64Of (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<int64_t> (static_cast<juce::int64> (value));
    if (value.isDouble())
        return int64FromDouble (static_cast<double> (value));
    if (value.isBool())
        return static_cast<bool> (value) ? 1 : 0;
    if (value.isString())
        return int64FromText (value.toString());
    return 0;
}

int32_t int32Of (const juce::var& value)
{
    return static_cast<int32_t> (juce::jlimit<int64_t> (std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max(), int64Of (value)));
}

double doubleOf (const juce::var& value)
{
    double d = 0.0;
    if (value.isInt() || value.isInt64() || value.isDouble())
        d = static_cast<double> (value);
    else if (value.isBool())
        d = static_cast<bool> (value) ? 1.0 : 0.0;
    else if (value.isString())
        d = value.toString().getDoubleValue();
    return std::isfinite (d) ? d : 0.0;
}

float floatOf (const juce::var& value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float> (juce::jlimit (-largest, largest, doubleOf (value)));
}

bool boolOf (const juce::var& value)
{
    if (value.isBool())
        return static_cast<bool> (value);
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value) != 0;
    if (value.isDouble())
        return static_cast<double> (value) != 0.0;  // NaN compares unequal, but JSON has none
    if (value.isString())
    {
        const auto text = value.toString().trim();
        return text.equalsIgnoreCase ("true") || int64FromText (text) != 0;
    }
    return false;
}

//==============================================================================
JsonObjectBuilder::JsonObjectBuilder()
    : value (new juce::DynamicObject())
{
    object = value.getDynamicObject();
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, const juce::var& v)
{
    object->setProperty (key, v);
    return *this;
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, const juce::String& v)
{
    return set (key, juce::var (v));
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, const char* v)
{
    return set (key, juce::var (juce::String::fromUTF8 (v)));
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, bool v)
{
    return set (key, juce::var (v));
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, int32_t v)
{
    return set (key, juce::var (static_cast<int> (v)));
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, int64_t v)
{
    return set (key, juce::var (static_cast<juce::int64> (v)));
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, uint64_t v)
{
    return set (key, juce::var (static_cast<juce::int64> (v)));
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, double v)
{
    return set (key, juce::var (v));
}

JsonObjectBuilder& JsonObjectBuilder::set (const juce::Identifier& key, float v)
{
    return set (key, juce::var (static_cast<double> (v)));
}

} // namespace cvt::tunewright::persistence
