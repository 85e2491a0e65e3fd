/*
 * Defines the key texts of the old widget option formats, one constant per key, as declared in
 * ReaderKeys.h.
 */
#include "editor-support/studio-files/readers/ReaderKeys.h"

namespace kilnstudio {

// Including the header first matters. A namespace-scope const object has internal linkage unless
// an extern declaration of it is visible, so these definitions rely on the header's declarations
// to be reachable from other files.
const char* const P_IgnoreSize = "ignoreSize";
const char* const P_SizeType = "sizeType";
const char* const P_PositionType = "positionType";
const char* const P_SizePercentX = "sizePercentX";
const char* const P_SizePercentY = "sizePercentY";
const char* const P_PositionPercentX = "positionPercentX";
const char* const P_PositionPercentY = "positionPercentY";
const char* const P_AdaptScreen = "adaptScreen";
const char* const P_Width = "width";
const char* const P_Height = "height";
const char* const P_Tag = "tag";
// The texts are kept exactly as they appear in the files, whatever the constant's name. For
// example, "actiontag" is all lower case and "ZOrder" starts with a capital.
const char* const P_ActionTag = "actiontag";
const char* const P_TouchAble = "touchAble";
const char* const P_Name = "name";
const char* const P_X = "x";
const char* const P_Y = "y";
const char* const P_ScaleX = "scaleX";
const char* const P_ScaleY = "scaleY";
const char* const P_Rotation = "rotation";
const char* const P_Visbile = "visible";
const char* const P_ZOrder = "ZOrder";
const char* const P_LayoutParameter = "layoutParameter";
const char* const P_Type = "type";
const char* const P_Gravity = "gravity";
const char* const P_RelativeName = "relativeName";
const char* const P_RelativeToName = "relativeToName";
const char* const P_Align = "align";
const char* const P_MarginLeft = "marginLeft";
const char* const P_MarginRight = "marginRight";
const char* const P_MarginTop = "marginTop";
const char* const P_MarginDown = "marginDown";
const char* const P_Opacity = "opacity";
const char* const P_ColorR = "colorR";
const char* const P_ColorG = "colorG";
const char* const P_ColorB = "colorB";
const char* const P_FlipX = "flipX";
const char* const P_FlipY = "flipY";
const char* const P_AnchorPointX = "anchorPointX";
const char* const P_AnchorPointY = "anchorPointY";
const char* const P_ResourceType = "resourceType";
const char* const P_Path = "path";

} // namespace kilnstudio
