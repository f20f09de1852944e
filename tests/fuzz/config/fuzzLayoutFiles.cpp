// The layout file and the layout sizes file from disk: every read either answers or raises
// EConfigError, the walks the main window makes over them end, and sizes written back read back.
#include "DataBindingLayout.h"
#include "DataBindingLayoutConfig.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

using namespace databinding;
namespace lo = databinding::layout;
namespace lc = databinding::layoutconfig;

namespace {

template <class F>
void tolerate(F&& f) {
    try {
        f();
    } catch (const EConfigError&) {
    }
}

// What the builder reads, in its order.
void walkMenu(const lo::IXMLMenuType& m, int depth) {
    if (depth > 80) return;  // LayoutLibOrder refuses these before the builder walks them
    (void)m.caption();
    if (m.IsSubmenu()) {
        for (int i = 0, n = m.Count(); i < n && i < 64; ++i) walkMenu(m.menu(i), depth + 1);
        return;
    }
    (void)m.plugin();
    (void)m.name();
    tolerate([&] { (void)m.id(); });
}

void layoutFile(std::string_view text) {
    std::unique_ptr<lo::IXMLLayoutType> doc;
    tolerate([&] { doc = lo::LoadLayoutDocumentFromText(text); });
    if (!doc) return;
    for (int k = 0, schemes = doc->Count(); k < schemes && k < 4; ++k) {
        const lo::IXMLSchemeType s = doc->scheme(k);
        std::vector<lo::TLayoutLibEntry> order;
        tolerate([&] { order = lo::LayoutLibOrder(s); });
        const int count = lo::CountLayoutLibs(s);
        if (!order.empty() && int(order.size()) < count) std::abort();  // the order holds every lib
        for (int p = 0, n = s.pages().Count(); p < n && p < 64; ++p) (void)s.pages().PageProp(p).caption();
        const lo::IXMLSitesType sites = s.sites();
        for (int i = 0, n = sites.Count(); i < n && i < 16; ++i) {
            const lo::IXMLSiteType site = sites.site(i);
            tolerate([&] { (void)site.align(), (void)site.width(), (void)site.height(); });
            for (int p = 0, pn = site.Count(); p < pn && p < 16; ++p)
                for (int c = 0, cn = site.page(p).Count(); c < cn && c < 16; ++c) {
                    const lo::IXMLclientType client = site.page(p).client(c);
                    tolerate([&] { (void)client.type(), (void)client.align(); });
                    tolerate([&] { (void)client.width(), (void)client.height(), (void)client.tabhide(); });
                    for (int l = 0, ln = client.Count(); l < ln && l < 16; ++l) (void)client.lib(l).plugin();
                }
        }
        const lo::IXMLMenusType menus = s.menus();
        for (int m = 0, n = menus.Count(); m < n && m < 64; ++m) walkMenu(menus.menu(m), 1);
    }
}

void sizesFile(std::string_view text) {
    std::unique_ptr<lc::IXMLLayoutConfigType> doc;
    tolerate([&] { doc = lc::LoadLayoutConfigDocumentFromText(text); });
    if (!doc) return;
    lc::TLayoutSizes s;
    s.Sites.resize(3);
    s.Panels.resize(8);
    bool read = false;
    tolerate([&] {
        lc::ReadLayoutSizes(*doc, 0, s);
        read = true;
    });
    if (!read) return;
    // What was read, written back, changes nothing; a change reads back as written.
    lc::WriteLayoutSizes(*doc, 0, s);  // a size spelt another way ("010", " 5") is rewritten once
    if (lc::WriteLayoutSizes(*doc, 0, s)) std::abort();
    for (auto& p : s.Panels)
        if (p.Width < std::numeric_limits<int>::max()) p.Width += 1;
    lc::WriteLayoutSizes(*doc, 0, s);
    auto again = lc::LoadLayoutConfigDocumentFromText(doc->Text());
    lc::TLayoutSizes back = s;
    lc::ReadLayoutSizes(*again, 0, back);
    if (back.Panels != s.Panels || back.Sites != s.Sites) std::abort();
    std::vector<uint8_t> codes(s.Panels.size());
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(i % 7);
    lc::CorrectLayoutSizes(codes, 1280, 800, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    layoutFile(text);
    sizesFile(text);
    return 0;
}
