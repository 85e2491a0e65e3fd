/*
 * Declares the shared key constants whose texts live in ReaderKeys.cpp, so every reader refers to
 * one definition of each.
 */
#pragma once

// Key texts of the old JSON and binary widget options, shared by every widget
// reader (the misspelt P_Visbile is the name the readers know it by).
namespace kilnstudio {

// Each is a constant pointer to constant characters, declared here without a value so that only
// ReaderKeys.cpp defines it. A second definition in another file would break the link.
extern const char* const P_IgnoreSize;
extern const char* const P_SizeType;
extern const char* const P_PositionType;
extern const char* const P_SizePercentX;
extern const char* const P_SizePercentY;
extern const char* const P_PositionPercentX;
extern const char* const P_PositionPercentY;
extern const char* const P_AdaptScreen;
extern const char* const P_Width;
extern const char* const P_Height;
extern const char* const P_Tag;
extern const char* const P_ActionTag;
extern const char* const P_TouchAble;
extern const char* const P_Name;
extern const char* const P_X;
extern const char* const P_Y;
extern const char* const P_ScaleX;
extern const char* const P_ScaleY;
extern const char* const P_Rotation;
extern const char* const P_Visbile;
extern const char* const P_ZOrder;
extern const char* const P_LayoutParameter;
extern const char* const P_Type;
extern const char* const P_Gravity;
extern const char* const P_RelativeName;
extern const char* const P_RelativeToName;
extern const char* const P_Align;
extern const char* const P_MarginLeft;
extern const char* const P_MarginRight;
extern const char* const P_MarginTop;
extern const char* const P_MarginDown;
extern const char* const P_Opacity;
extern const char* const P_ColorR;
extern const char* const P_ColorG;
extern const char* const P_ColorB;
extern const char* const P_FlipX;
extern const char* const P_FlipY;
extern const char* const P_AnchorPointX;
extern const char* const P_AnchorPointY;
extern const char* const P_ResourceType;
extern const char* const P_Path;

} // namespace kilnstudio
