/*
 * Binds the lastversion document through the shared binding templates, from a file, from text in
 * memory or as a new document with that root.
 */
#include "DataBindingVersion.h"

namespace databinding {

std::unique_ptr<IXMLLastversionType> LoadLastversion(const std::filesystem::path& file) {
    return LoadBinding<IXMLLastversionType>(file);
}
std::unique_ptr<IXMLLastversionType> LoadLastversionFromText(std::string_view text) {
    return LoadBindingFromText<IXMLLastversionType>(text);
}
std::unique_ptr<IXMLLastversionType> NewLastversion() {
    return NewBinding<IXMLLastversionType>("lastversion");
}

}  // namespace databinding
