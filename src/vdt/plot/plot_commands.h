#pragma once
// Command numbers of the plot window, as the menus, the tool bar and the right-button
// menu "Plot2" have always carried them.

namespace plotcmd {
inline constexpr int ID_TABULAR_SPECTRA = 112;      // show or hide the tabular spectra bar
inline constexpr int ID_ACTIVE_SPECTRA = 119;       // take the main frame's spectrum choice
inline constexpr int ID_PEN_COLOR = 32783;
inline constexpr int ID_HIGH_SPECTRA = 32775;
inline constexpr int ID_BEST_FIT = 32789;
inline constexpr int ID_TOGGLE_GRID = 32790;
inline constexpr int ID_LOW_ENERGY = 32791;
inline constexpr int ID_HIGH_ENERGY = 32792;
inline constexpr int ID_FULL_SPECTRA = 32793;
inline constexpr int ID_SET_PEN_COLOR = 32794;
inline constexpr int ID_SET_BACKGROUND_COLOR = 32795;
inline constexpr int ID_SET_GRID_COLOR = 32796;
inline constexpr int ID_SET_TEXT_COLOR = 32797;
inline constexpr int ID_REFRESH = 32799;
inline constexpr int ID_RESOLUTION = 32818;
inline constexpr int ID_PROPERTIES = 32848;
inline constexpr int ID_SET_AXIS_COLOR = 32850;
inline constexpr int ID_SET_XRAYLINE_COLOR = 32851;
inline constexpr int ID_SHOW_LEGEND = 32852;
inline constexpr int ID_SHOW_DATA_POINTS = 32868;
inline constexpr int ID_SHOW_CONNECTING_LINES = 32870;
inline constexpr int ID_STYLE_LINES = 32871;
inline constexpr int ID_STYLE_SCATTER = 32872;
inline constexpr int ID_STYLE_LINES_POINTS = 32873;
inline constexpr int ID_ZOOM_OUT = 32877;
inline constexpr int ID_ZOOM_IN = 32878;
inline constexpr int ID_SPECTRAL_DIFFERENCE = 32879;
inline constexpr int ID_ZOOM_TO_SELECTION = 32881;
inline constexpr int ID_UNDO_DIFFERENCE = 32882;
inline constexpr int ID_CLEAR_LABELS = 32957;
inline constexpr int ID_PRESERVE_LABELS = 32958;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_EDIT_COPY = 57634;
} // namespace plotcmd
