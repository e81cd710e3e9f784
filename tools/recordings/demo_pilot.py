#!/usr/bin/env python3
"""demo_pilot.py BUILD OUT: writes the player's flight for the demo mission.

A closed-loop pilot on the deterministic game: it reruns the mission on the null device up to each
chunk's first step (-inputReplay of the flight so far, -traceEntities 1), reads the traced poses and
appends the next chunk of left-stick and trigger values: the stick turns and pitches the velocity
towards the target (entity TARGET, or the next bandit alive once it is down) led by the bullets'
flight time, and the trigger is held while the aim error is inside a cone of about a wingspan.
The result is an input recording for -inputReplay (codes 156 and 157: the left stick across and
along; 67: Space, fire), the flight of data/recordings/demo_dogfight.txt: from step 30 after the
bandit that comes in level and head-on (entity 3), every sixth step and climbing away below 250 m;
from step 420 to step 1400 after the next bandit, every tenth step, climbing below 450 m and
diving no more than gently below 700 m; then the stick is let go, and from step 1590, diving
through 180 m, it is held half back for 20 steps, out of the dive into a gentle climb.
"""
import math
import re
import subprocess
import sys

STEPS = 5000
POSE = re.compile(r'frame (\d+) entity (\d+) type \d+ at \(([-\d.]+) ([-\d.]+) ([-\d.]+)\) '
                  r'velocity \(([-\d.]+) ([-\d.]+) ([-\d.]+)\) health ([-\d.]+)')
BULLET_SPEED = 850.0
GAIN, DAMPING = 8.0, 10.0


def stick(u):
    """The stick value whose dead-zoned output (0.2 dead zone) is u, in steps of 0.05."""
    if abs(u) < 0.02:
        return 0.0
    v = math.copysign(0.2 + 0.8 * min(1.0, abs(u)), u)
    return round(v * 20) / 20.0


# (first step, chunk, height below which it climbs, that climb's least angle, height below
# which it dives only gently)
STAGES = [(30, 6, 250.0, 0.3, 0.0), (420, 10, 450.0, 0.35, 700.0)]
STOP = 1400
# (first step, steps, stick along): the pull out of the dive the let-go stick leaves him in
PULL_OUT = (1590, 20, -0.5)


def write(path, controls, end, final=False):
    last = {156: 0.0, 157: 0.0, 67: 0}
    with open(path, 'w') as out:
        out.write('TarnwingInputRecording 1\n')
        for step in range(end):
            for code in (156, 157, 67):
                value = controls[code][step]
                if value != last[code]:
                    out.write('%d %d %g\n' % (step, code, value))
                    last[code] = value
        if final:
            for code in (156, 157, 67):
                if last[code] != 0:
                    out.write('%d %d 0\n' % (end, code))
        out.write('end %d\n' % (end + 1 if final else end))


def poses(build, recording, frames):
    command = ['timeout', '300', build + '/tarnwing', '-trace', '-bootlevel', 'demo_dogfight', '-disablesound',
               '-renderAllFrames', '-dataroot', build + '/data', '-inputReplay', recording, '-traceEntities', '1',
               '-frames', str(frames + 1)]
    log = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors='replace',
                         env={'TW_GFX_DEVICE': 'null', 'PATH': '/usr/bin:/bin'}).stdout
    rows = {}
    for line in log.splitlines():
        m = POSE.search(line)
        if m:
            g = m.groups()
            rows.setdefault(int(g[0]), {})[int(g[1])] = [float(x) for x in g[2:]]
    return rows


def angles(vx, vy, vz):
    return math.atan2(vx, vz), math.atan2(vy, math.hypot(vx, vz))


def wrap(a):
    return (a + math.pi) % (2 * math.pi) - math.pi


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, out = sys.argv[1], sys.argv[2]
    target = 3
    controls = {156: [0.0] * STEPS, 157: [0.0] * STEPS, 67: [0] * STEPS}
    step = STAGES[0][0]
    while step < STOP:
        _, chunk, climb_below, least_climb, gentle_below = [s for s in STAGES if s[0] <= step][-1]
        write(out, controls, step)
        rows = poses(build, out, step)
        now = rows.get(step, {})
        if 0 not in now or now[0][6] <= 0:
            print('demo_pilot: no player at step %d' % step)
            break
        if target not in now or now[target][6] <= 0:
            alive = [e for e in (4, 3, 2) if e in now and now[e][6] > 0]
            if not alive:
                break
            target = alive[0]
        px, py, pz, vx, vy, vz = now[0][:6]
        tx, ty, tz, tvx, tvy, tvz = now[target][:6]
        distance = math.dist((px, py, pz), (tx, ty, tz))
        lead = distance / (BULLET_SPEED + math.sqrt(vx * vx + vy * vy + vz * vz))
        ax, ay, az = tx + tvx * lead - px, ty + tvy * lead - py, tz + tvz * lead - pz
        heading, climb = angles(vx, vy, vz)
        bearing, elevation = angles(ax, ay, az)
        across, along = wrap(bearing - heading), max(-0.6, min(0.6, elevation - climb))
        if py < climb_below:
            along = max(along, least_climb)
        elif py < gentle_below:
            along = max(along, -0.25)
        turn = pitch = 0.0
        if 0 in rows.get(step - 1, {}):
            before = rows[step - 1][0]
            heading0, climb0 = angles(before[3], before[4], before[5])
            turn, pitch = wrap(heading - heading0), climb - climb0
        cone = max(0.04, min(0.15, 6.0 / max(distance, 1.0)))
        firing = abs(across) < cone and abs(along) < cone and distance < 450
        for k in range(step, step + chunk):
            controls[156][k] = stick(-(GAIN * across - DAMPING * turn))
            controls[157][k] = stick(-(GAIN * along - DAMPING * pitch))
            controls[67][k] = 1 if firing else 0
        print('step %d target %d distance %.0f error %.3f %.3f%s' %
              (step, target, distance, across, along, ' fire' if firing else ''), flush=True)
        step += chunk
    if step >= STOP:
        first, steps, along = PULL_OUT
        for k in range(first, first + steps):
            controls[157][k] = along
        step = first + steps
    write(out, controls, step, final=True)


if __name__ == '__main__':
    main()
