#!/bin/sh
# Boots the guest that runs the cases against the kernel's parport driver.
#   boot.sh GUEST_PROGRAM OUT_DIR KERNEL_DIR APPLICATION [MACHINE]
# APPLICATION is the real, dynamically linked Tenvaro; it goes into the guest
# with every shared library it and Qt's offscreen platform plugin load.
# TENVARO_VM_LINES and TENVARO_VM_LINES_BENCH, when set, name tenvaro-lines
# and its benchmark, which go in beside it (/app) with their libraries.
# MACHINE is the machine's parallel ports: lpt378 (the default: one port at
# 0x378, the cases of init.sh), or one of the machines in ports.sh (other
# bases, two ports: the cases of init-ports.sh).
# Leaves in OUT_DIR: results.txt (the guest's report, see guest-lib.sh),
# port-trace.log (QEMU's log of the ports: one "W 0x37a 0x05" or
# "R 0x278 0xa5" line per access to any of them, with its full I/O address),
# lpt.out (what the port printed; lpt1.out for a second port), console.log
# (the kernel's console).
# With TENVARO_VM_PINS (the built tenvaro-pins) and TENVARO_VM_PLUGIN (a Qt
# plugin of the tests'), those go into the guest too: /app/tenvaro-pins and
# /plugins/.
set -eu
if [ $# -ne 4 ] && [ $# -ne 5 ]; then
    echo "usage: boot.sh GUEST_PROGRAM OUT_DIR KERNEL_DIR APPLICATION [MACHINE] (a build tree configured before" \
        "the application joined the guest needs cmake to run again)" >&2
    exit 2
fi
guest=$1
out=$2
kernel=$3
app=$4
machine=${5:-lpt378}
here=$(cd "$(dirname "$0")" && pwd)
# The machine's ports become the positional parameters of QEMU's command.
set --
if [ "$machine" = lpt378 ]; then
    init=init.sh
    set -- -parallel "file:$out/lpt.out"
    trace='parallel_ioport_*'
else
    # shellcheck source=ports.sh
    . "$here/ports.sh"
    bases=$(machine_bases "$machine") || { echo "boot: no machine $machine (see ports.sh)" >&2; exit 2; }
    n=0
    for base in $bases; do
        file=$out/lpt.out
        [ $n -eq 0 ] || file=$out/lpt$n.out
        irq=5
        [ "$base" != 0x378 ] || irq=7
        set -- "$@" -chardev "file,id=lpt$n,path=$file" -device "isa-parallel,chardev=lpt$n,iobase=$base,irq=$irq"
        n=$((n + 1))
    done
    init="init-ports.sh"
    # The port's own trace names the register only; the I/O dispatcher's
    # names the full address, so it tells two ports apart.
    trace='memory_region_ops_*'
fi

for tool in qemu-system-x86_64 cpio timeout ldd strip; do
    command -v "$tool" >/dev/null || { echo "boot: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done
busybox=$(command -v busybox || true)
if [ -z "$busybox" ] || ! file -L "$busybox" | grep -q 'statically linked'; then
    echo "boot: a statically linked busybox is needed (package busybox-static); run scripts/setup.sh" >&2
    exit 1
fi

# Qt looks for its plugins where Debian installed them, so they go to the
# same place in the guest; so do the libraries, where the loader looks.
offscreen=/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqoffscreen.so
[ -f "$offscreen" ] || { echo "boot: $offscreen is missing (package qt6-base-dev); run scripts/setup.sh" >&2; exit 1; }
# One real font, so the window lays its captions out as on a desktop; DejaVu
# is small.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || font=$(find /usr/share/fonts -name '*.ttf' | head -n 1)
[ -n "$font" ] || { echo "boot: no TrueType font under /usr/share/fonts; run scripts/setup.sh" >&2; exit 1; }

sh "$here/fetch-kernel.sh" "$kernel"

rm -rf "$out"
mkdir -p "$out/root/bin" "$out/root/modules" "$out/root/proc" "$out/root/sys" "$out/root/dev"
cp "$busybox" "$out/root/bin/busybox"
cp "$guest" "$out/root/bin/tenvaro-vmguest"
cp "$kernel"/modules/*.ko "$out/root/modules/"
cp "$here/$init" "$out/root/init"
cp "$here/guest-lib.sh" "$out/root/guest-lib.sh"
[ "$machine" = lpt378 ] || cp "$here/ports.sh" "$out/root/ports.sh"

# udev's own tool, to test the package's rule against a ppdev device, with
# the rules udev reads beside it for such a device (Debian's group lp, the
# seat's ACL for the uaccess tag); and the ACL tools, to give the device to a
# user as the uaccess tag does on a desktop.
rules=/usr/lib/udev/rules.d
tools="/usr/bin/udevadm /usr/bin/setfacl /usr/bin/getfacl"
for tool in $tools "$rules/50-udev-default.rules" "$rules/73-seat-late.rules"; do
    [ -f "$tool" ] || { echo "boot: $tool is missing (packages udev and acl); run scripts/setup.sh" >&2; exit 1; }
done
mkdir -p "$out/root/usr/bin" "$out/root$rules"
# shellcheck disable=SC2086 # three paths without spaces, split on purpose
cp $tools "$out/root/usr/bin/"
cp "$rules/50-udev-default.rules" "$rules/73-seat-late.rules" "$here/../packaging/60-tenvaro.rules" "$out/root$rules/"

mkdir -p "$out/root/app" "$out/root/etc/fonts" "$out/root/usr/share/fonts" "$out/root$(dirname "$offscreen")"
strip -o "$out/root/app/Tenvaro" "$app"
# The port's owner, which Tenvaro starts from beside itself.
owner="$(dirname "$app")/tenvaro-owner"
strip -o "$out/root/app/tenvaro-owner" "$owner"
extra="$owner"
for program in ${TENVARO_VM_LINES:-} ${TENVARO_VM_LINES_BENCH:-}; do
    strip -o "$out/root/app/$(basename "$program")" "$program"
    extra="$extra $program"
done
cp "$offscreen" "$out/root$offscreen"
pins=${TENVARO_VM_PINS:-}
if [ -n "$pins" ]; then
    strip -o "$out/root/app/tenvaro-pins" "$pins"
fi
if [ -n "${TENVARO_VM_PLUGIN:-}" ]; then
    mkdir -p "$out/root/plugins"
    cp "$TENVARO_VM_PLUGIN" "$out/root/plugins/"
    chmod 0755 "$out/root/plugins" "$out/root/plugins/$(basename "$TENVARO_VM_PLUGIN")"
fi
# shellcheck disable=SC2086 # the extra programs, one word each
ldd "$app" "$offscreen" $pins $extra $tools | awk '/^\t/ && $2 == "=>" && $3 ~ /^\// { print $3 } /^\t\// { print $1 }' | sort -u |
    while read -r library; do
        mkdir -p "$out/root$(dirname "$library")"
        cp -L "$library" "$out/root$library"
    done
[ -f "$out/root/lib64/ld-linux-x86-64.so.2" ] || { echo "boot: ldd named no dynamic loader for $app" >&2; exit 1; }
cp "$font" "$out/root/usr/share/fonts/"
# The C.UTF-8 locale every Debian system has (libc-bin), which the guest's
# programs run in (guest-lib.sh).
if [ -d /usr/lib/locale/C.utf8 ]; then
    mkdir -p "$out/root/usr/lib/locale"
    cp -R /usr/lib/locale/C.utf8 "$out/root/usr/lib/locale/"
fi
cat >"$out/root/etc/fonts/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <cachedir>/tmp/fontconfig</cachedir>
</fontconfig>
EOF
# The cache folder is there from the start, open to every user like /tmp:
# two programs starting at once would race to make it, and fontconfig, when
# its mkdir loses, says "Fontconfig error: No writable cache directories".
mkdir -p "$out/root/tmp/fontconfig"
chmod 1777 "$out/root/tmp/fontconfig"
chmod 0755 "$out/root/init"
(cd "$out/root" && find . | cpio -o -H newc --quiet) >"$out/initramfs.cpio"

# TCG: no KVM here. pnpacpi=off makes the kernel probe the legacy port without
# an interrupt, which keeps ppdev claims from waking waiters on IRQ 7.
status=0
timeout 170 qemu-system-x86_64 -machine pc -accel tcg -m 512 -smp 1 -nic none \
    -kernel "$kernel/vmlinuz" -initrd "$out/initramfs.cpio" \
    -append "console=ttyS0 pnpacpi=off panic=-1 tenvaro.machine=$machine" \
    -display none -monitor none -no-reboot \
    -serial "file:$out/console.log" -serial "file:$out/results.raw" \
    "$@" \
    -trace "$trace" -D "$out/port-trace.full.log" || status=$?
tr -d '\r' <"$out/results.raw" >"$out/results.txt"
if [ "$machine" = lpt378 ]; then
    # The port's own trace names the register by its offset from 0x378.
    # Up to the guest's "cases-done" marker: the benchmark after it makes
    # hundreds of thousands of accesses nobody checks.
    marks=$(sed -n 's/^=== markers \(0x[0-9A-F]*\)$/\1/p' "$out/results.txt")
    last=$(sed -n 's/^=== mark \(0x[0-9A-F]*\) cases-done$/\1/p' "$out/results.txt")
    awk -v base=$((0x378)) -v marks=$((${marks:-0})) -v last=$((${last:-0})) '
        function number(hex,   n, i) {
            n = 0
            for (i = 3; i <= length(hex); i++) n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
            return n
        }
        /parallel_ioport_(read|write) / && $(NF - 3) == "addr" {
            write = $0 ~ /parallel_ioport_write /
            address = base + number($(NF - 2))
            printf "%s 0x%x %s\n", (write ? "W" : "R"), address, $NF
            if (write && address == marks && number($NF) == last) exit
        }' "$out/port-trace.full.log" >"$out/port-trace.log"
else
    # The parallel ports, and from the first access to one of them (the
    # guest's first marker) the first serial port's registers 0x3f8-0x3ff:
    # a base taken for a port's must never reach them.
    sed -n -e "s/.*memory_region_ops_\(read\|write\) .* addr \(0x[0-9a-f]*\) value \(0x[0-9a-f]*\) size 1 name 'parallel'.*/\1 \2 \3/p" \
        -e "s/.*memory_region_ops_\(read\|write\) .* addr \(0x3f[89a-f]\) value \(0x[0-9a-f]*\) size 1 name 'serial'.*/serial \1 \2 \3/p" \
        "$out/port-trace.full.log" |
        awk '$1 != "serial" { seen = 1 } seen { sub(/^serial /, ""); print }' |
        sed 's/^read/R/; s/^write/W/' >"$out/port-trace.log"
fi
rm -f "$out/port-trace.full.log" "$out/results.raw"
rm -rf "$out/root"

grep -A1 '^=== bench' "$out/results.txt" | grep '^bench' || true
if [ "$status" -ne 0 ]; then
    echo "boot: the virtual machine ended with status $status (124: it did not power off in time)" >&2
    tail -n 30 "$out/console.log" >&2
    exit 1
fi
grep -q '^=== done' "$out/results.txt" || { echo "boot: the guest did not finish its cases" >&2; tail -n 30 "$out/console.log" >&2; exit 1; }
