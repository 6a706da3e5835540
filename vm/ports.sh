# shellcheck shell=sh
# The machines whose parallel ports are not the one port at 0x378: where QEMU
# puts each port, and what the parport_pc driver is told when it would not
# find them by itself (it probes only 0x3BC, 0x378 and 0x278). Sourced by
# boot.sh on the host and by init-ports.sh in the guest.
#   only278    one port, at the second standard base
#   pcid010    one port at a base such as a PCI card's (0xD010)
#   twoports   two ports: 0x378 (parport0) and 0x278 (parport1)
#   checkports two ports for tenvaro-lines check: 0x378 (parport0, its
#              interrupt) and 0xD010 (parport1, polled), the printer
#              driver on the second

machine_bases() { # MACHINE
    case $1 in
    only278) echo 0x278 ;;
    pcid010) echo 0xd010 ;;
    twoports) echo 0x378 0x278 ;;
    checkports) echo 0x378 0xd010 ;;
    *) return 1 ;;
    esac
}

machine_driver_options() { # MACHINE
    case $1 in
    pcid010) echo io=0xd010 irq=none ;;
    checkports) echo io=0x378,0xd010 irq=7,none ;;
    *) echo ;;
    esac
}
