#include "DataBindingVersion.h"

namespace databinding {

std::unique_ptr<IXMLLastversionType> LoadLastversion(const std::filesystem::path& file) {
    auto r = std::make_unique<IXMLLastversionType>();
    r->Document().Load(file);
    return r;
}

std::unique_ptr<IXMLLastversionType> LoadLastversionFromText(std::string_view text) {
    auto r = std::make_unique<IXMLLastversionType>();
    r->Document().LoadFromText(text);
    return r;
}

std::unique_ptr<IXMLLastversionType> NewLastversion() {
    auto r = std::make_unique<IXMLLastversionType>();
    r->Document().New("lastversion");
    return r;
}

}  // namespace databinding
