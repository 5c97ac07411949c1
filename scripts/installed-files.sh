# The files `cmake --install` puts below the prefix, as paths relative to it;
# sourced by the install and package checks. The udev rule is not among them:
# it goes where udev reads rules, outside the prefix.
INSTALLED_FILES=(
  bin/vanterra bin/vanterra-cli
  share/applications/org.vanterra.Vanterra.desktop
  share/metainfo/org.vanterra.Vanterra.metainfo.xml
  share/mime/packages/vanterra.xml
  share/icons/hicolor/scalable/apps/vanterra.svg
  share/icons/hicolor/256x256/apps/vanterra.png
  share/man/man1/vanterra.1.gz share/man/man1/vanterra-cli.1.gz
  share/vanterra/known-dumps/ngp.xml share/vanterra/known-dumps/ngpc.xml
  share/vanterra/known-dumps/README.md
  share/doc/vanterra/copyright share/doc/vanterra/changelog.gz
)
