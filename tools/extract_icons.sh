#!/usr/bin/env bash
# Copies the interface icons the screens use from Google's Material icons (npm package
# @material-design-icons/svg, Apache 2.0) into assets/icons/. Needs network access and npm; the
# build and the tests never run this.
set -euo pipefail
cd "$(dirname "$0")/.."

version=0.14.15
outlined=(add arrow_back auto_awesome dashboard_customize expand_less grid_view image_search tune travel_explore public broken_image backspace border_outer campaign check check_circle chevron_left clear_all
  bug_report chevron_right close content_copy create_new_folder dashboard delete delete_forever
  deselect description download drive_file_move
  edit error folder graphic_eq help movie unfold_less home image info keyboard library_music lock lock_open mic person photo_camera
  play_arrow push_pin redo refresh rocket_launch search select_all send settings share star stop
  supervisor_account undo update visibility visibility_off volume_up warning
  add_circle open_in_new reply view_carousel celebration casino toll 360 bubble_chart grain gesture timer apps
  language phone_android expand_more keyboard_return)
filled=(backspace folder home lock play_arrow push_pin star)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@material-design-icons/svg@$version" >/dev/null && tar xzf ./*.tgz)

mkdir -p assets/icons
rm -f assets/icons/*.svg
for name in "${outlined[@]}"; do cp "$work/package/outlined/$name.svg" "assets/icons/$name.svg"; done
for name in "${filled[@]}"; do cp "$work/package/filled/$name.svg" "assets/icons/${name}_filled.svg"; done
cp "$work/package/LICENSE" assets/icons/LICENSE-material-icons.txt
echo "Copied $(( ${#outlined[@]} + ${#filled[@]} )) icons from @material-design-icons/svg $version."
