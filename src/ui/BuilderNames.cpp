/*
 * Gives the builder's controls their spoken names and tooltips by replacing the names list of the
 * template passed in, which the Dialog constructor later applies by id.
 */
#include "ui/BuilderNames.h"

#include "ui/ControlIds.h"

namespace vantrel {

DialogTemplate NameBuilderControls(DialogTemplate dialog) {
    dialog.names = {
        {kIdRomList, "Games", ""},
        {kIdAddFiles, "Add files...", "Add files..."},
        {kIdRemove, "Remove", "Remove the selected game"},
        {kIdMove, "Move", "Move the selected game up or down"},
        {kIdTitle, "Title", ""},
        {kIdFollowValue, "Follow value", ""},
        {kIdSplashPreview, "Splash screen preview", ""},
    };
    return dialog;
}

}  // namespace vantrel
