#pragma once

#include <cstdint>

namespace KV::ErrorHandling
{
// The number of what went wrong, carried by every error record.
using KvErrorCode_t = std::int32_t;

namespace ErrorCode
{
// The code of a record whose code has not been set yet; never raised.
constexpr KvErrorCode_t NotSet = 5000;

// An exception caught by a try/catch wrapper, or a failed assertion.
namespace Exception
{
constexpr KvErrorCode_t KvException = 0;
constexpr KvErrorCode_t Assert = 1;
constexpr KvErrorCode_t BoostException = 2;
constexpr KvErrorCode_t StdException = 3;
constexpr KvErrorCode_t OrliskException = 4;
constexpr KvErrorCode_t Unknown = 5;
} // namespace Exception

namespace File
{
constexpr KvErrorCode_t NotFound = 50;
constexpr KvErrorCode_t Corrupt = 51;
constexpr KvErrorCode_t Open = 53;
constexpr KvErrorCode_t Write = 54;
// A file could not be written because its disk (or the user's quota on it) is full.
constexpr KvErrorCode_t NoSpace = 55;
constexpr KvErrorCode_t Delete = 56;
constexpr KvErrorCode_t InvalidFormat = 57;
constexpr KvErrorCode_t FormatNotSupported = 58;
constexpr KvErrorCode_t VersionMismatch = 59;
constexpr KvErrorCode_t AudioFormatUnknown = 60;
constexpr KvErrorCode_t AudioSampleRateNotSupported = 61;
constexpr KvErrorCode_t AudioSampleRateMismatch = 62;
constexpr KvErrorCode_t AudioTooManyChannels = 63;
} // namespace File

namespace Directory
{
constexpr KvErrorCode_t Create = 101;
constexpr KvErrorCode_t Delete = 102;
constexpr KvErrorCode_t AccessDenied = 103;
} // namespace Directory

namespace Project
{
constexpr KvErrorCode_t ParsingFailed = 150;
constexpr KvErrorCode_t FileVersionNotSupported = 151;
// The audio of the tracks would not fit into the memory a project may hold.
constexpr KvErrorCode_t AudioMemoryExceeded = 152;
constexpr KvErrorCode_t ReadingDefaultProjectFailed = 153;
// A side would hold more tracks than it may.
constexpr KvErrorCode_t TrackLimitExceeded = 154;
// A track's master file is not in the working directory as a file that can be
// read: a bundle saved without it could not be opened.
constexpr KvErrorCode_t TrackMasterFileMissing = 155;
// A track's master file is not what Kelvane wrote into the working directory
// (cut short, overwritten): a bundle saved with it would not hold the audio
// the user worked with, or could not be opened.
constexpr KvErrorCode_t TrackMasterFileChanged = 156;
// A side could not be made current: a master file of one of its tracks is
// gone from the working directory or cannot be read.
constexpr KvErrorCode_t TrackMasterFileUnreadable = 157;
} // namespace Project

// Programming errors and internal states.
namespace Internal
{
constexpr KvErrorCode_t GeneralError = 201;
constexpr KvErrorCode_t UndefinedEntity = 202;
constexpr KvErrorCode_t Uninitialized = 203;
constexpr KvErrorCode_t NotImplemented = 204;
constexpr KvErrorCode_t LogicError = 206;
constexpr KvErrorCode_t TryLockError = 207;
} // namespace Internal

namespace Audio
{
constexpr KvErrorCode_t DeviceError = 250;
} // namespace Audio

namespace Network
{
constexpr KvErrorCode_t ServerResponse = 300;
} // namespace Network

namespace Processing
{
constexpr KvErrorCode_t LayoutOverrun = 350;
// A setting, from whatever file it came, holds a value the groove cannot be
// laid out with.
constexpr KvErrorCode_t SettingOutOfRange = 351;
} // namespace Processing

namespace Preset
{
constexpr KvErrorCode_t ContainerAddingPresetFailed = 400;
constexpr KvErrorCode_t ContainerDeletingPresetFailed = 401;
constexpr KvErrorCode_t FileSavePresetFailed = 402;
constexpr KvErrorCode_t FileLoadPresetFailed = 403;
constexpr KvErrorCode_t FileDeletePresetFailed = 404;
constexpr KvErrorCode_t MaxPresetLimitReached = 405;
constexpr KvErrorCode_t NoFactoryPresetsFound = 406;
constexpr KvErrorCode_t OverwritingFactoryPresetNotAllowed = 407;
} // namespace Preset

namespace Test
{
constexpr KvErrorCode_t FlowControl_TestsStopped = 450;
constexpr KvErrorCode_t AutomatedTestFailed = 451;
} // namespace Test
} // namespace ErrorCode

// Maps a code to the record kind that holds its values; every kind header
// specialises it for its code.
template <KvErrorCode_t error_code>
struct KvErrorKind;
} // namespace KV::ErrorHandling
