#pragma once
// What every indicator series hands the painters: lines of per-bar values that know which bars
// have a value, and the title row of a bar as ready texts with their palette style and arrow,
// so that a painter only measures and draws.
#include <cstdint>
#include <string>
#include <vector>

// The palette styles a title text or line is drawn with (names as in the palette).
enum class TstkTitleStyle : uint8_t {
    GridTitle,
    AvgLine5,
    AvgLine10,
    AvgLine20,
    AvgLine30,
    RiseCol,
    FallCol
};
const char* TitleStyleName(TstkTitleStyle AStyle) noexcept;

enum class TstkTitleArrow : uint8_t { None, Up, Down };

// One text of a title row. A separator (",") is drawn 6 pixels further left than the running x
// and advances by its width - 6; an arrow is drawn after the text, 6 pixels to the left.
struct TstkTitleText {
    std::string Text;
    TstkTitleStyle Style = TstkTitleStyle::GridTitle;
    TstkTitleArrow Arrow = TstkTitleArrow::None;
    bool Separator = false;
};
using TstkTitleRow = std::vector<TstkTitleText>;

// Up when AValue >= APrevious.
TstkTitleArrow ArrowOf(double AValue, double APrevious) noexcept;
// printf-style text of one value ("MA5: %.3f" with 12.5 gives "MA5: 12.500").
std::string FormatValue(const char* AFormat, double AValue);
std::string FormatInt(const char* AFormat, int AValue);
std::string FormatInt2(const char* AFormat, int A, int B);
std::string FormatInt3(const char* AFormat, int A, int B, int C);

// Values of one line, one per bar; bars without a value hold 0 and Has 0.
struct TstkLine {
    std::vector<float> V;
    std::vector<uint8_t> Has;

    void Resize(size_t ACount) {
        V.assign(ACount, 0.0f);
        Has.assign(ACount, 0);
    }
    void Set(size_t AIndex, float AValue) {
        V[AIndex] = AValue;
        Has[AIndex] = 1;
    }
    bool HasValue(int AIndex) const noexcept {
        return AIndex >= 0 && size_t(AIndex) < Has.size() && Has[size_t(AIndex)] != 0;
    }
    float At(int AIndex) const noexcept { return HasValue(AIndex) ? V[size_t(AIndex)] : 0.0f; }
    size_t Size() const noexcept { return V.size(); }
    // Widens [AMin, AMax] with the values of bars AFirst .. ALast that have one.
    void Widen(int AFirst, int ALast, float& AMin, float& AMax) const noexcept;
};

// The middle label of a band's value axis: the middle of the range (0 for a symmetric range).
inline double AxisMidValue(double AMin, double AMax) noexcept {
    return (AMin + AMax) / 2;
}
