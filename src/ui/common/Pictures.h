#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <initializer_list>

namespace tunegrid {

// The program's pictures, one resource each (resources/tunegrid.qrc lists the files).
namespace pictures {
inline constexpr char kIcon[] = ":/icons/tunegrid.svg";
inline constexpr char kAmplifier[] = ":/pictures/amplifier.svg";
// The scroll buttons' arrows, in the buttons' order: left, right, full left.
inline constexpr const char* kScroll[3] = {
    ":/pictures/arrow-left.svg", ":/pictures/arrow-right.svg", ":/pictures/arrow-first.svg"};
// The bitmap of the title bar's buttons that only the instructions mock-up shows.
inline constexpr char kTitleBarButtons[] = ":/pictures/titlebar-buttons.svg";
// Frame `frame` of the turning CD, 0 to GridState::kCdFrames - 1.
QString cd(int frame);
} // namespace pictures

// An icon drawn from an SVG resource at the given pixel sizes; a null icon when the resource is
// missing. Drawing it here spares loading the icon-engine plugin at start-up.
QIcon iconFromSvg(const QString& resourcePath, std::initializer_list<QSize> sizes);

// An icon read from a file or resource path; null when there is no such file.
QIcon pictureAt(const QString& path);

} // namespace tunegrid
