#pragma once
// The identities of the control: type library, interfaces, classes. Fixed
// for all builds; hosts and saved documents refer to them.
//
//   ORVANELib        {C9166E88-525A-4C39-9378-F24749938ED0}
//   _DOrvane         {FBD1A370-98B3-4007-8E81-C7FE5C65748D}
//   _DOrvaneEvents   {CB18509D-91E1-407A-9300-BF7F7A117243}
//   Orvane           {C5D39103-7BCA-420C-8167-F45A9C068BFB}
//   property page    {544D66F9-F4DF-4418-9E92-22EF904EA9EC}

#include "mapcontrol/framework/types.h"

namespace orvane {

inline constexpr Guid kLibidOrvaneLib = {0xC9166E88, 0x525A, 0x4C39, {0x93, 0x78, 0xF2, 0x47, 0x49, 0x93, 0x8E, 0xD0}};
inline constexpr Guid kDiidDOrvane = {0xFBD1A370, 0x98B3, 0x4007, {0x8E, 0x81, 0xC7, 0xFE, 0x5C, 0x65, 0x74, 0x8D}};
inline constexpr Guid kDiidDOrvaneEvents = {0xCB18509D, 0x91E1, 0x407A, {0x93, 0x00, 0xBF, 0x7F, 0x7A, 0x11, 0x72, 0x43}};
inline constexpr Guid kClsidOrvane = {0xC5D39103, 0x7BCA, 0x420C, {0x81, 0x67, 0xF4, 0x5A, 0x9C, 0x06, 0x8B, 0xFB}};
inline constexpr Guid kClsidOrvanePropPage = {0x544D66F9, 0xF4DF, 0x4418, {0x9E, 0x92, 0x22, 0xEF, 0x90, 0x4E, 0xA9, 0xEC}};

// The type library's version, which is also the property exchange version.
inline constexpr std::uint16_t kVersionMajor = 1;
inline constexpr std::uint16_t kVersionMinor = 0;

inline constexpr const char16_t* kControlProgId = u"ORVANE.OrvaneCtrl.1";
inline constexpr const char16_t* kPropPageProgId = u"ORVANE.OrvanePropPage.1";

}  // namespace orvane
