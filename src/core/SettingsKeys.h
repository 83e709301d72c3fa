#pragma once

// Every section, key and default of the settings file, in one place.
namespace tunegrid::settingskeys {

inline constexpr char kFolderName[] = "tunegrid";
inline constexpr char kFileName[] = "Tunegrid.ini";

inline constexpr char kPlacementSection[] = "frmMain Options";
inline constexpr char kHeight[] = "Height";
inline constexpr char kLeft[] = "Left";
inline constexpr char kTop[] = "Top";
inline constexpr char kWidth[] = "Width";

inline constexpr char kGridSection[] = "Grid Options";
inline constexpr char kRows[] = "Rows";
inline constexpr char kColumns[] = "Columns";
inline constexpr char kCurrentColumn[] = "Current Column";
inline constexpr char kAmpGraphic[] = "Amp Graphic";

inline constexpr char kFileSection[] = "File Description";
inline constexpr char kBound[] = "Boundry Limit"; // sic: the stored files use this spelling

inline constexpr char kDescriptionSection[] = "Track Description";
inline constexpr char kLocationSection[] = "Track Location";
inline constexpr char kEntryPrefix[] = "Number#";

// Where a track's file starts and ends for the listener, keyed like the track sections:
// "<startMs>,<endMs>" in whole milliseconds of the file, either side empty for the file's own
// start or end. Only trimmed entries have a key.
inline constexpr char kTrimSection[] = "Track Trims";

// Options added since the file's first form live in sections of their own, so that the older
// sections keep their keys and order.
inline constexpr char kPlaybackSection[] = "Playback Options";
inline constexpr char kVolume[] = "Volume";
inline constexpr int kDefaultVolume = 100; // percent; also what a missing or bad value reads as
inline constexpr char kEvenLoudness[] = "EvenLoudness";
inline constexpr bool kDefaultEvenLoudness = true;
inline constexpr char kTargetLoudness[] = "TargetLoudness"; // LUFS, within the range below
inline constexpr double kDefaultTargetLoudness = -18;
inline constexpr double kLowestTargetLoudness = -30;
inline constexpr double kHighestTargetLoudness = -10;
inline constexpr char kFadeOutMs[] = "FadeOutMs"; // whole milliseconds, within the range below
inline constexpr int kDefaultFadeOutMs = 800;
inline constexpr int kMostFadeOutMs = 10000;
inline constexpr char kSegueMs[] = "SegueMs";
inline constexpr int kDefaultSegueMs = 0;
inline constexpr int kMostSegueMs = 10000;
inline constexpr char kWarnSeconds[] = "WarnSeconds";
inline constexpr int kDefaultWarnSeconds = 10;
inline constexpr int kMostWarnSeconds = 300;
// Where the show sounds and where a track is heard beforehand: a sink's stable name as the sound
// server lists it. Empty: the system default for the show, no pre-listen for the other.
inline constexpr char kOutputDevice[] = "OutputDevice";
inline constexpr char kPreListenDevice[] = "PreListenDevice";
inline constexpr char kPreListenVolume[] = "PreListenVolume"; // percent, 0 to 100
inline constexpr int kDefaultPreListenVolume = 100;
inline constexpr int kMostPreListenVolume = 100;

// Read defaults, as text, the way an absent key reads.
inline constexpr char kDefaultRows[] = "10";
inline constexpr char kDefaultColumns[] = "3";
inline constexpr char kDefaultCurrentColumn[] = "0";
inline constexpr char kDefaultAmpGraphic[] = "1";
inline constexpr char kDefaultBound[] = "Out Of Range";

// What applies when the first reading leaves no usable Rows or Columns.
inline constexpr int kFallbackRows = 10;
inline constexpr int kFallbackColumns = 3;

} // namespace tunegrid::settingskeys
