#pragma once

// Where the background picture draws its frames, in pixels of the window's 848 x 640 canvas
// (the picture itself is twice that size). The generator draws from this table, the window keeps
// typed entries inside the columns' frames by it, and the window tests hold it against the
// controls' bounds, so a frame never runs through a control.
namespace dravmok::artwork
{
struct Box
{
    const char* name;
    float x, y, w, h;
};

// Rounded, outlined panels: the header row, engine One's column, the centre column, engine Two's.
inline constexpr Box panels[] = {
    { "header", 8.0f, 6.0f, 832.0f, 52.0f },
    { "engine One", 8.0f, 88.0f, 320.0f, 508.0f },
    { "centre", 336.0f, 88.0f, 176.0f, 536.0f },
    { "engine Two", 520.0f, 88.0f, 320.0f, 508.0f },
};

constexpr float panelRadius = 14.0f;
constexpr float outlineWidth = 1.5f;

// Hairlines across the centre column that group each row of controls with its captions.
struct Divider
{
    float x1, x2, y;
};

inline constexpr Divider centreDividers[] = {
    { 344.0f, 504.0f, 280.0f },
    { 344.0f, 504.0f, 393.5f },
    { 344.0f, 504.0f, 505.5f },
};
} // namespace dravmok::artwork
