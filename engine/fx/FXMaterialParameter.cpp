/*
 * Holds a parameter's values behind a mutex and lets them be replaced from typed values or from
 * text. Both setters check the input first, then store the values and raise the revision under one
 * lock, and call changed() after the lock is released. Rejected input therefore leaves values and
 * revision as they were and sends no notification. Name, type, semantic and annotations are fixed
 * at construction and read without the lock.
 */
#include "engine/fx/FXMaterialParameter.h"

#include <cstdlib>
#include <sstream>

namespace velmaris {
namespace engine {
namespace fx {

FXMaterialParameter::FXMaterialParameter(std::string name_, std::string type_, std::string semantic_,
    std::vector<boost::shared_ptr<FXAnnotation>> annotations_, std::vector<boost::any> values_)
    : name(std::move(name_)), type(std::move(type_)), semantic(std::move(semantic_)),
      annotations(std::move(annotations_)), values(std::move(values_))
{
}

std::vector<boost::any> FXMaterialParameter::getParameterValues() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return values;
}

bool FXMaterialParameter::setParameterValue(const std::vector<boost::any>& newValues)
{
    std::vector<boost::any> kept;
    kept.reserve(newValues.size());
    // One value of any other type rejects the whole list. Doubles and ints are converted, so this
    // method stores only float and std::string.
    for (const boost::any& value : newValues) {
        if (value.type() == typeid(float) || value.type() == typeid(std::string))
            kept.push_back(value);
        else if (value.type() == typeid(double))
            kept.push_back(static_cast<float>(boost::any_cast<double>(value)));
        else if (value.type() == typeid(int))
            kept.push_back(static_cast<float>(boost::any_cast<int>(value)));
        else
            return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        values = std::move(kept);
        ++revision;
    }
    changed();
    return true;
}

bool FXMaterialParameter::setParameterValue(const std::string& value)
{
    // The declared type decides, so a texture named "1" is kept as text and not read as a number.
    if (type == "texture" || type == "string") {
        {
            std::lock_guard<std::mutex> lock(mutex);
            values.assign(1, boost::any(value));
            ++revision;
        }
        changed();
        return true;
    }
    // Numbers separated by blanks or commas.
    std::string text = value;
    // "1,0.5, 0" becomes "1 0.5  0", which splits into three words however many blanks lie between
    // them.
    for (char& c : text)
        if (c == ',')
            c = ' ';
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<boost::any> numbers;
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const float number = std::strtof(word.c_str(), &end);
        // The word must be used up to its end: "1.5x" stops at the x and refuses the entire text.
        if (end == word.c_str() || *end != '\0')
            return false;
        numbers.push_back(number);
    }
    // Text of nothing but blanks and commas yields no words and is refused.
    if (numbers.empty())
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        values = std::move(numbers);
        ++revision;
    }
    changed();
    return true;
}

boost::shared_ptr<FXAnnotation> FXMaterialParameter::getAnnotationByName(const std::string& annotationName) const
{
    // The first match wins when a name occurs twice; empty pointers are passed over.
    for (const auto& annotation : annotations)
        if (annotation && annotation->getName() == annotationName)
            return annotation;
    return boost::shared_ptr<FXAnnotation>();
}

boost::shared_ptr<FXAnnotation> FXMaterialParameter::getAnnotationAt(unsigned int index) const
{
    return index < annotations.size() ? annotations[index] : boost::shared_ptr<FXAnnotation>();
}

void FXMaterialParameter::setChangeNotifier(std::shared_ptr<const FXChangeNotifier> changeNotifier)
{
    notifier = std::move(changeNotifier);
}

// Outside the value mutex: the listener may read the values.
void FXMaterialParameter::changed() const
{
    if (notifier)
        notifier->notify();
}

unsigned long FXMaterialParameter::getRevision() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return revision;
}

} // namespace fx
} // namespace engine
} // namespace velmaris
