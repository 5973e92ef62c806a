// One flight of the energy star: a direction, a distance past the screen's edge, a pace.

export interface StarFlight {
  id: number;
  /** viewport widths */
  travelX: number;
  /** viewport heights */
  travelY: number;
  /** degrees */
  angle: number;
  /** seconds */
  duration: number;
  /** seconds */
  delay: number;
  scale: number;
}

export function makeStarFlight(id: number, first: boolean, random: () => number = Math.random): StarFlight {
  const theta = random() * Math.PI * 2;
  const distance = 72 + random() * 22;
  return {
    id,
    travelX: Math.cos(theta) * distance,
    travelY: Math.sin(theta) * distance,
    angle: (theta * 180) / Math.PI,
    duration: 9 + random() * 5,
    delay: first ? 0.8 : 1.5 + random() * 3.5,
    scale: 1.5 + random() * 0.55,
  };
}
