#!/bin/sh
# designer_check.sh <designer> <plug-in file> <form>
# Starts Qt Designer on the form with QT_PLUGIN_PATH at the folder above the
# plug-in's designer/ folder, and reads Qt's plug-in diagnostics: Designer
# must find the collection's metadata, load the plug-in, and make its
# widgets (it makes one of each at start to check the class name, and the
# form's) without a complaint about our classes.
set -u
designer=$1
plugin=$2
form=$3
plugins_dir=$(dirname "$(dirname "$plugin")")
log=$(mktemp)
settings=$(mktemp -d) # Designer saves its settings on exit; not into the user's
trap 'rm -rf "$log" "$settings"' EXIT

XDG_CONFIG_HOME=$settings QT_PLUGIN_PATH=$plugins_dir QT_DEBUG_PLUGINS=1 "$designer" "$form" 2>"$log" &
pid=$!
waited=0
until grep -qF "loaded library \"$plugin\"" "$log" || [ $waited -ge 60 ] || ! kill -0 $pid 2>/dev/null; do
    sleep 1
    waited=$((waited + 1))
done
sleep 5 # the widget box and the form are built after the plug-ins load
kill $pid 2>/dev/null
wait $pid 2>/dev/null

status=0
grep -A8 -F "Found metadata in lib $plugin" "$log" | grep -qF '"className": "QtRenderingPlugins"' ||
    { echo "Designer found no collection metadata in $plugin"; status=1; }
grep -A8 -F "Found metadata in lib $plugin" "$log" |
    grep -qF '"IID": "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"' ||
    { echo "the metadata does not name the collection interface"; status=1; }
grep -qF "loaded library \"$plugin\"" "$log" || { echo "Designer did not load $plugin"; status=1; }
if grep -E "^Designer:.*(velmaris|QtRendering)" "$log"; then
    echo "Designer complained about the collection"
    status=1
fi
[ $status -eq 0 ] && echo "Designer loaded $plugin and made its widgets"
exit $status
