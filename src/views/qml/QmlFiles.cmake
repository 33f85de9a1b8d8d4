# The QML views of the main window and their resources, for one
# qt_add_qml_module(... URI Ferrywick.Views ...). Paths are relative to src/views/.
# Include this file from the directory that calls qt_add_qml_module: it also
# sets the source properties the module needs there.

set(FERRYWICK_QML_SINGLETONS
    qml/Theme.qml
    qml/Icons.qml
)

set(FERRYWICK_QML_FILES
    ${FERRYWICK_QML_SINGLETONS}
    qml/Format.js
    qml/Main.qml
    qml/MainWindowView.qml
    qml/AppBackground.qml
    qml/PanelBackground.qml
    qml/Shadow.qml
    qml/IconText.qml
    qml/PageHeader.qml
    qml/SectionTitle.qml
    qml/EmptyCard.qml
    qml/StatusMessageView.qml
    qml/WaitingActions.qml
    qml/IconTile.qml
    qml/FocusRing.qml
    qml/PlainButton.qml
    qml/DarkTextField.qml
    qml/HoverCardButton.qml
    qml/PrimaryButton.qml
    qml/IconHoverButton.qml
    qml/BorderedButton.qml
    qml/CloseButton.qml
    qml/SidebarButton.qml
    qml/UpdateSidebarButton.qml
    qml/Sidebar.qml
    qml/FirstSuccessToast.qml
    qml/SidePanelLayer.qml
    qml/PastePage.qml
    qml/PowerButton.qml
    qml/ConnectingSpinner.qml
    qml/StatusBlock.qml
    qml/HostCard.qml
    qml/ReadinessBadge.qml
    qml/BadgeToolTip.qml
    qml/CopyFeedback.qml
    qml/RecentUploadsTray.qml
    qml/RecentCard.qml
    qml/RecentUploadsPanel.qml
    qml/RecentRow.qml
    qml/HostSummary.qml
    qml/HostsPage.qml
    qml/HostRow.qml
    qml/HostPickerPanel.qml
    qml/HostEditorPanel.qml
    qml/IncludedHostNotice.qml
    qml/HostMenuField.qml
    qml/SettingsPage.qml
    qml/ScreenshotFolderDialog.qml
    qml/SettingRow.qml
    qml/ThemedComboBox.qml
    qml/GreenSwitch.qml
    qml/FeedbackPage.qml
    qml/FeedbackCard.qml
)

# The icon font comes from the system package at configure time; it is not kept in the repository.
set(FERRYWICK_ICON_FONT_SOURCE
    /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
if(NOT EXISTS ${FERRYWICK_ICON_FONT_SOURCE})
    message(FATAL_ERROR "Material Icons font missing: install fonts-material-design-icons-iconfont")
endif()
set(FERRYWICK_ICON_FONT ${CMAKE_CURRENT_BINARY_DIR}/fonts/MaterialIcons-Regular.ttf)
configure_file(${FERRYWICK_ICON_FONT_SOURCE} ${FERRYWICK_ICON_FONT} COPYONLY)
set(FERRYWICK_QML_RESOURCES ${FERRYWICK_ICON_FONT})

# Every file sits at the module's root next to its qmldir, so sibling types and
# the singletons resolve through the module rather than a bare directory import.
foreach(file IN LISTS FERRYWICK_QML_FILES)
    get_filename_component(name ${file} NAME)
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
    set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
foreach(file IN LISTS FERRYWICK_QML_SINGLETONS)
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
    set_source_files_properties(${path} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
endforeach()
set_source_files_properties(${FERRYWICK_ICON_FONT} PROPERTIES QT_RESOURCE_ALIAS fonts/MaterialIcons-Regular.ttf)
