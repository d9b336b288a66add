#pragma once

#include <juce_graphics/juce_graphics.h>

// In-place StackBlur: a horizontal then a vertical pass whose weights rise linearly to the
// centre of a 2 r + 1 pixel window (a close, cheap stand-in for a Gaussian), edge pixels
// repeated beyond the image. Every channel is blurred on its own, so premultiplied ARGB stays
// premultiplied. The cost per pass does not depend on the radius.
//
// Radii run from 1 to 254 (larger ones are treated as 254, smaller ones do nothing). Each
// function blurs only images of its own pixel format and leaves any other image untouched.
void stackBlurSingleChannel (juce::Image& image, int radius); // juce::Image::SingleChannel
void stackBlurRGB (juce::Image& image, int radius);           // juce::Image::RGB
void stackBlurARGB (juce::Image& image, int radius);          // juce::Image::ARGB, alpha included

// The member of the family that matches the image's format; false (image untouched) when the
// image is invalid or of an unknown format.
bool stackBlurImage (juce::Image& image, int radius);
